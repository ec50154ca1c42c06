/*
 * Runs verifypdf into a record list owned by this object and frees that list with the same
 * context. verify clears first, so it can be called again, and clears after a failure, since a
 * throw may leave the list half filled.
 */
#include "rdpdfverification.h"

#include "pdf/pdf-safe.h"
#include "rdlog.h"

#include <QFile>

// MuPDF's errors are caught in a plain function: fz_try is setjmp/longjmp, so no C++ object with a
// destructor lives inside it.
namespace {

bool runVerification(fz_context* ctx, const char* path, pdf_info_s* info, char* message, size_t size)
{
    bool ok = true;
    // Keeps the value of ok defined when an error jumps out of the try block.
    fz_var(ok);
    fz_try(ctx) verifypdf(ctx, path, info);
    fz_catch(ctx)
    {
        fz_strlcpy(message, fz_caught_message(ctx), size);
        ok = false;
    }
    return ok;
}

} // namespace

RdPdfVerification::RdPdfVerification(fz_context* ctx)
    : m_ctx(ctx), m_info(new pdf_info_s())
{
}

RdPdfVerification::~RdPdfVerification()
{
    clear();
}

bool RdPdfVerification::verify(const QString& path)
{
    clear();
    if (!m_ctx)
        return false;
    const QByteArray name = QFile::encodeName(path);
    char message[256] = "";
    if (runVerification(m_ctx, name.constData(), m_info.get(), message, sizeof(message)))
        return true;
    qCDebug(lcPdf) << "cannot verify the signatures:" << message;
    clear();
    return false;
}

const pdf_info_s* RdPdfVerification::info() const
{
    return m_info.get();
}

void RdPdfVerification::clear()
{
    // Must come before the reset below, which overwrites the pointers to the list.
    if (m_ctx)
        free_pdf_info(m_ctx, m_info.get());
    *m_info = pdf_info_s();
}
