#ifndef RDPDFDOCUMENT_H
#define RDPDFDOCUMENT_H

#include "rdpdffailure.h"
#include "rdpdflog.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

struct fz_context;
struct fz_document;

// One PDF document opened with MuPDF: its context (with locks, so that it can be cloned onto a
// worker thread, and a bounded store), the document, the page count and every page's bounds. What
// MuPDF reports while the document opens goes to the log as one line (finishOpening), never to the
// terminal. The document is used by one thread at a time.
//
// Ownership: the object owns both handles until handOver gives them away, and releases them once:
// the document first (the pages it loaded are dropped before), then the context.
class RdPdfDocument
{
public:
    RdPdfDocument() = default;
    ~RdPdfDocument();

    // Makes the context, registers the handlers, opens the file, counts its pages (at least one)
    // and reads every page's bounds. False, with the diagnostic written, the reason kept and
    // both released, when a step fails; a file that needs a password is not opened.
    bool open(const QString& path);
    // Why the last open failed.
    RdPdfFailure failure() const;
    // Writes what MuPDF reported since open as one log line, with line before it.
    void finishOpening(const QString& line = QString());
    // Drops the document and the context.
    void close();

    int pageCount() const;
    // The integer part of the first page's upper edge, in PDF units; every page uses it.
    int firstPageHeight() const;
    // The integer part of that page's upper edge, as firstPageHeight; 0 outside the pages.
    int pageHeight(int page) const;
    // Each page's bounds in PDF units at scale 1, in page order; a page that cannot be loaded has the
    // first page's.
    QVector<QRectF> pageBounds() const;
    // The pixel size of a page of these bounds rendered at zoom, as renderPage makes it.
    static QSize pixelSize(const QRectF& bounds, double zoom);
    fz_context* context() const;
    fz_document* document() const;

    // The page at zoom (1 is 72 dpi) as an RGB888 image that owns its pixels; a null image, with the
    // diagnostic written, when it cannot be rendered.
    QImage renderPage(int page, double zoom) const;
    static QImage renderPage(fz_context* ctx, fz_document* doc, int page, double zoom);
    // The caller takes both handles (the tab releases them with release); this object forgets them.
    void handOver(fz_context** ctx, fz_document** doc);
    // Drops *doc, then *ctx, and sets both to null; null handles are skipped.
    static void release(fz_context** ctx, fz_document** doc);

private:
    Q_DISABLE_COPY(RdPdfDocument)

    void readBounds();

    fz_context* m_ctx = nullptr;   // owned
    fz_document* m_doc = nullptr;  // owned
    int m_pageCount = 0;
    int m_firstPageHeight = 0;
    QVector<QRectF> m_bounds;
    RdPdfFailure m_failure = RdPdfFailure::None;
    RdPdfLog m_log;
};

#endif
