#ifndef FIXTUREFILE_H
#define FIXTUREFILE_H

class QByteArray;
class QString;

// Writes fixture bytes (a der(), pem() or pkcs12() result) to a file; false on failure or for
// empty bytes, so that a fixture that failed to build never passes as a file.
bool writeFixture(const QString &path, const QByteArray &bytes);

#endif
