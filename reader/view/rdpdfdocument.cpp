#include "rdpdfdocument.h"

#include "rdlog.h"
#include "rdpdflocks.h"
#include "UnitTool.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>

#include <QFile>
#include <QLatin1String>

// MuPDF's errors are caught in plain functions: fz_try is setjmp/longjmp, so no C++ object with a
// destructor lives inside it.
namespace {

const size_t kMessageSize = 256;
// The resources MuPDF keeps between renderings; an unlimited store grows with every page shown.
const size_t kStoreBytes = size_t(64) << 20;

enum OpenStep { Registering, Opening, Unlocking, Counting, Measuring, Opened };

// The public-key handler's reason: no recipient's key is at hand (there is no key store).
const char kCertificateRefusal[] = "not found useful recipient";

void keepMessage(fz_context* ctx, char* message)
{
    fz_strlcpy(message, fz_caught_message(ctx), kMessageSize);
}

fz_rect pageBounds(fz_context* ctx, fz_document* doc, int number)
{
    fz_page* page = fz_load_page(ctx, doc, number);
    fz_rect bounds = fz_empty_rect;
    fz_try(ctx) bounds = fz_bound_page(ctx, page);
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) fz_rethrow(ctx);
    return bounds;
}

float pageTop(fz_context* ctx, fz_document* doc, int number)
{
    return pageBounds(ctx, doc, number).y1;
}

// The step reached: Opened when all went well, else the one that failed, with its message.
OpenStep openDocument(fz_context* ctx, const char* path, fz_document** doc, int* count, float* top, char* message)
{
    OpenStep step = Registering;
    fz_var(step);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        step = Opening;
        *doc = fz_open_document(ctx, path);
        // The empty password was tried; an encrypted file would render as blank pages.
        step = Unlocking;
        if (fz_needs_password(ctx, *doc))
            fz_throw(ctx, FZ_ERROR_GENERIC, "a password is needed");
        step = Counting;
        *count = fz_count_pages(ctx, *doc);
        step = Measuring;
        if (*count >= 1)
            *top = pageTop(ctx, *doc, 0);
        step = Opened;
    }
    fz_catch(ctx) keepMessage(ctx, message);
    return step;
}

// The page's bounds, empty when it cannot be loaded.
fz_rect loadedPageBounds(fz_context* ctx, fz_document* doc, int number)
{
    fz_rect bounds = fz_empty_rect;
    fz_var(bounds);
    fz_try(ctx) bounds = pageBounds(ctx, doc, number);
    fz_catch(ctx) bounds = fz_empty_rect;
    return bounds;
}

// The bounds fz_bound_page gives, from the page object alone: loading a page also loads its
// annotations and looks through its resources, which for thousands of pages delays the window.
fz_rect pdfPageBounds(fz_context* ctx, pdf_document* doc, int number)
{
    fz_rect bounds = fz_empty_rect;
    fz_var(bounds);
    fz_try(ctx)
    {
        fz_rect box;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, doc, number), &box, &ctm);
        bounds = fz_transform_rect(box, ctm);
    }
    fz_catch(ctx) bounds = fz_empty_rect;
    return bounds;
}

// The page and its pixel box at zoom; null, with the message, when it cannot be loaded.
fz_page* loadPage(fz_context* ctx, fz_document* doc, int number, float zoom, fz_irect* box, char* message)
{
    fz_page* page = nullptr;
    fz_var(page);
    fz_try(ctx)
    {
        page = fz_load_page(ctx, doc, number);
        *box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), fz_scale(zoom, zoom)));
    }
    fz_catch(ctx)
    {
        fz_drop_page(ctx, page);
        page = nullptr;
        keepMessage(ctx, message);
    }
    return page;
}

// Draws the page into white RGB samples of the box's size, stride bytes a row, and drops the page.
bool drawPage(fz_context* ctx, fz_page* page, float zoom, fz_irect box, unsigned char* samples, int stride,
              char* message)
{
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    bool ok = true;
    fz_var(pixmap);
    fz_var(device);
    fz_var(ok);
    fz_try(ctx)
    {
        pixmap = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), box.x1 - box.x0, box.y1 - box.y0, nullptr, 0, stride,
                                         samples);
        device = fz_new_draw_device(ctx, fz_concat(fz_scale(zoom, zoom), fz_translate(-box.x0, -box.y0)), pixmap);
        fz_run_page(ctx, page, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx)
    {
        keepMessage(ctx, message);
        ok = false;
    }
    return ok;
}

const char* stepDiagnostic(OpenStep step)
{
    switch (step) {
    case Registering:
        return "cannot register document handlers for";
    case Opening:
    case Unlocking:
        return "cannot open";
    case Counting:
        return "cannot count the pages of";
    default:
        return "cannot load the first page of";
    }
}

RdPdfFailure stepFailure(OpenStep step, const char* message)
{
    if (step == Unlocking)
        return RdPdfFailure::Password;
    if (step == Opening && std::strstr(message, kCertificateRefusal))
        return RdPdfFailure::Certificate;
    return RdPdfFailure::Damaged;
}

} // namespace

RdPdfDocument::~RdPdfDocument()
{
    close();
}

bool RdPdfDocument::open(const QString& path)
{
    close();
    m_failure = RdPdfFailure::Damaged;
    m_ctx = RdPdfLocks::newContext(kStoreBytes);
    if (!m_ctx) {
        qCWarning(lcPdf) << "cannot create a MuPDF context for" << path;
        return false;
    }
    m_log.collect(m_ctx);
    const QByteArray name = QFile::encodeName(path);
    char message[kMessageSize] = "";
    float top = 0;
    const OpenStep step = openDocument(m_ctx, name.constData(), &m_doc, &m_pageCount, &top, message);
    if (step != Opened) {
        m_failure = stepFailure(step, message);
        // MuPDF's own report of the failure is among the messages kept.
        finishOpening(QLatin1String(stepDiagnostic(step)) + QLatin1Char(' ') + path);
        close();
        return false;
    }
    if (m_pageCount < 1) {
        finishOpening(QStringLiteral("no pages in %1").arg(path));
        close();
        return false;
    }
    m_failure = RdPdfFailure::None;
    m_firstPageHeight = UnitTool::toInt(top);
    readBounds();
    return true;
}

// A page that cannot be loaded takes the first page's size: it is shown blank.
void RdPdfDocument::readBounds()
{
    m_bounds.clear();
    m_bounds.reserve(m_pageCount);
    // MuPDF's page map is not used: dropping it leaves page objects behind.
    pdf_document* pdf = pdf_document_from_fz_document(m_ctx, m_doc);
    for (int i = 0; i < m_pageCount; ++i) {
        const fz_rect box = pdf ? pdfPageBounds(m_ctx, pdf, i) : loadedPageBounds(m_ctx, m_doc, i);
        const QRectF bounds(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        m_bounds.append(bounds.isEmpty() && i > 0 ? m_bounds.first() : bounds);
    }
}

RdPdfFailure RdPdfDocument::failure() const
{
    return m_failure;
}

void RdPdfDocument::finishOpening(const QString& line)
{
    m_log.finish(line);
}

void RdPdfDocument::close()
{
    m_log.finish(QString());
    release(&m_ctx, &m_doc);
    m_pageCount = 0;
    m_firstPageHeight = 0;
    m_bounds.clear();
}

int RdPdfDocument::pageCount() const
{
    return m_pageCount;
}

int RdPdfDocument::firstPageHeight() const
{
    return m_firstPageHeight;
}

int RdPdfDocument::pageHeight(int page) const
{
    return page >= 0 && page < m_bounds.size() ? UnitTool::toInt(m_bounds.at(page).bottom()) : 0;
}

QVector<QRectF> RdPdfDocument::pageBounds() const
{
    return m_bounds;
}

QSize RdPdfDocument::pixelSize(const QRectF& bounds, double zoom)
{
    const fz_rect box = {float(bounds.left()), float(bounds.top()), float(bounds.right()), float(bounds.bottom())};
    const fz_irect pixels = fz_round_rect(fz_transform_rect(box, fz_scale(float(zoom), float(zoom))));
    return QSize(pixels.x1 - pixels.x0, pixels.y1 - pixels.y0);
}

fz_context* RdPdfDocument::context() const
{
    return m_ctx;
}

fz_document* RdPdfDocument::document() const
{
    return m_doc;
}

QImage RdPdfDocument::renderPage(int page, double zoom) const
{
    return renderPage(m_ctx, m_doc, page, zoom);
}

QImage RdPdfDocument::renderPage(fz_context* ctx, fz_document* doc, int page, double zoom)
{
    if (!ctx || !doc)
        return QImage();
    char message[kMessageSize] = "no room for the page's image";
    fz_irect box;
    fz_page* loaded = loadPage(ctx, doc, page, float(zoom), &box, message);
    QImage image;
    if (loaded) {
        // MuPDF draws straight into the image's pixels: no second buffer, no copy.
        image = QImage(box.x1 - box.x0, box.y1 - box.y0, QImage::Format_RGB888);
        if (image.isNull()) {
            fz_drop_page(ctx, loaded);
        } else {
            image.fill(Qt::white);
            if (!drawPage(ctx, loaded, float(zoom), box, image.bits(), image.bytesPerLine(), message))
                image = QImage();
        }
    }
    if (image.isNull())
        qCWarning(lcPdf).noquote() << "cannot render page" << page + 1 << ":" << message;
    return image;
}

void RdPdfDocument::handOver(fz_context** ctx, fz_document** doc)
{
    m_log.finish(QString());
    *ctx = m_ctx;
    *doc = m_doc;
    m_ctx = nullptr;
    m_doc = nullptr;
}

void RdPdfDocument::release(fz_context** ctx, fz_document** doc)
{
    if (*doc && *ctx)
        fz_drop_document(*ctx, *doc);
    *doc = nullptr;
    if (*ctx)
        fz_drop_context(*ctx);
    *ctx = nullptr;
}
