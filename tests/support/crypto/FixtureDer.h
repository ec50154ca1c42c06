#ifndef FIXTUREDER_H
#define FIXTUREDER_H

#include <QByteArray>
#include <QList>

// DER pieces for fixtures the crypto library will not build, such as structures around a PKCS#7
// of a GM type.

// One element: tag, definite length, content.
QByteArray derElement(unsigned char tag, const QByteArray &content);
// The complete encodings of the elements inside a constructed DER element (a SEQUENCE or a SET);
// empty when it does not parse.
QList<QByteArray> derChildren(const QByteArray &constructed);

#endif
