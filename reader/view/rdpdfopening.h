#ifndef RDPDFOPENING_H
#define RDPDFOPENING_H

#include "rdpdfdocument.h"

#include <QString>

#include <functional>

class QImage;
class RdPkiDelegate;

// The opening of one PDF file for a tab, on the GUI thread: its working copy, the MuPDF document,
// every page rendered at scale 1 and the seal records of each page from one verification.
//
// Ownership: until handOver the opening owns the document and the working copy and releases both
// when it ends (a failed or abandoned opening leaves nothing behind); afterwards the tab owns them.
class RdPdfOpening
{
public:
    // One page, in order: its image and a new holder with the page's seal records, both the
    // receiver's.
    using PageSink = std::function<void(int page, const QImage& image, RdPkiDelegate* holder)>;

    RdPdfOpening() = default;
    ~RdPdfOpening();

    // Makes the working copy and opens it. False, with the diagnostic written and nothing left
    // behind, when either fails.
    bool open(const QString& filePath);
    // Why open or loadPages failed.
    RdPdfFailure failure() const;
    QString workingCopy() const;
    const RdPdfDocument& document() const;

    // Renders every page and hands it to sink; the signatures are verified once, before the first
    // page is handed on. False when a page cannot be rendered: the document is released then,
    // once, and the pages already handed on stay the receiver's. The opening's MuPDF messages are
    // logged as one line at the end.
    bool loadPages(const PageSink& sink);

    // The tab takes the MuPDF handles and the working copy.
    void handOver(fz_context** ctx, fz_document** doc);

private:
    Q_DISABLE_COPY(RdPdfOpening)

    RdPdfDocument m_document;
    QString m_workingCopy; // removed with the opening unless handed over
    RdPdfFailure m_failure = RdPdfFailure::None;
};

#endif
