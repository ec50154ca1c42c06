#ifndef PDFFIXTURE_H
#define PDFFIXTURE_H

#include <QByteArray>
#include <QList>
#include <QPageSize>
#include <QPair>
#include <QString>

// PDF files made at test time: pages written by Qt, empty signature fields added with MuPDF,
// and the Contents of a signature read or replaced in place.

// An empty signature field as MuPDF makes it (with /Lock); its widget sits in the annotations
// of page, at the rectangle in PDF user space.
struct SignatureField
{
    QByteArray name;
    int page = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The page that /P names: -1 leaves P out, as MuPDF does.
    int pageRef = -1;
    // false: the widget is taken out of the page's annotations again.
    bool onPage = true;
    // The annotation flags (F); -1 keeps MuPDF's.
    int flags = -1;
};

// Where a signature's Contents sit in its file: the hex digits between "<" and ">", and the
// signed byte ranges (offset, length).
struct SignatureSlot
{
    qint64 hexStart = -1;
    qint64 hexLength = 0;
    QList<QPair<qint64, qint64>> ranges;

    bool isNull() const { return hexStart < 0; }
};

namespace PdfFixture {

// A PDF of that many pages of the size, each with a line of text.
bool writePages(const QString &path, int pages, QPageSize::PageSizeId size = QPageSize::A5);
// The document at in with the fields added, saved whole at out.
bool addSignatureFields(const QString &in, const QString &out, const QList<SignatureField> &fields);
// The slot of the signature field named field (its T); null when there is none.
SignatureSlot signatureSlot(const QString &path, const QByteArray &field);
// The bytes the signature covers.
QByteArray signedBytes(const QString &path, const SignatureSlot &slot);
// The Contents as stored, padding included.
QByteArray contents(const QString &path, const SignatureSlot &slot);
// Writes der over the Contents, zero padded; false when it does not fit.
bool replaceContents(const QString &path, const SignatureSlot &slot, const QByteArray &der);
// Replaces every occurrence of from by to, which has the same length; false when there is none.
bool replaceBytes(const QString &path, const QByteArray &from, const QByteArray &to);
// Replaces the byte at offset of the file with its complement.
bool flipByte(const QString &path, qint64 offset);

} // namespace PdfFixture

#endif
