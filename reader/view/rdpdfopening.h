#ifndef RDPDFOPENING_H
#define RDPDFOPENING_H

#include "rdpdfdocument.h"

#include <QString>

// The opening of one PDF file for a tab, on the GUI thread: its working copy and the MuPDF document
// with its page count and page sizes. Pages are rendered and signatures verified by the tab's
// workers afterwards.
//
// Ownership: until handOver the opening owns the document and the working copy and releases both
// when it ends (a failed or abandoned opening leaves nothing behind); afterwards the tab owns them.
class RdPdfOpening
{
public:
    RdPdfOpening() = default;
    ~RdPdfOpening();

    // Makes the working copy and opens it. False, with the diagnostic written and nothing left
    // behind, when either fails. The opening's MuPDF messages are logged as one line.
    bool open(const QString& filePath);
    // Why open failed.
    RdPdfFailure failure() const;
    QString workingCopy() const;
    const RdPdfDocument& document() const;

    // The tab takes the MuPDF handles and the working copy.
    void handOver(fz_context** ctx, fz_document** doc);

private:
    Q_DISABLE_COPY(RdPdfOpening)

    RdPdfDocument m_document;
    QString m_workingCopy; // removed with the opening unless handed over
    RdPdfFailure m_failure = RdPdfFailure::None;
};

#endif
