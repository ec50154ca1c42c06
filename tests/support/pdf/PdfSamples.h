#ifndef PDFSAMPLES_H
#define PDFSAMPLES_H

#include <QByteArray>

// Small hand-written PDF files for the failure paths of opening and rendering.
namespace PdfSamples {

// A page tree that counts two pages and holds one: the first renders, the second cannot.
QByteArray brokenSecondPage();
// A page tree without pages.
QByteArray noPages();
// A page encrypted for certificate holders (the public-key security handler), refused for want of a
// recipient's key.
QByteArray certificateEncrypted();

} // namespace PdfSamples

#endif
