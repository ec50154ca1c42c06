#ifndef JBIG2FIXTURE_H
#define JBIG2FIXTURE_H

#include <QByteArray>
#include <QtGlobal>

// JBIG2 pictures for tests. Debian has no JBIG2 encoder, so the codes are written here: one 16 x 16
// generic region coded with MMR, rows 0-7 black in columns 0-7 and rows 8-15 black in columns 8-15.
namespace Jbig2Fixture {

const int kSide = 16;

bool isSet(int x, int y);
// The segments of the page, whose information declares the size given (the region stays 16 x 16).
QByteArray pageSegments(quint32 pageWidth, quint32 pageHeight, bool endOfPage);
// A JBIG2 file (sequential organisation) of that page.
QByteArray jbig2File(quint32 pageWidth = kSide, quint32 pageHeight = kSide);

} // namespace Jbig2Fixture

#endif
