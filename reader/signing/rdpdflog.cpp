/*
 * Gathers a context's MuPDF messages between collect and finish, then logs them as one line. The
 * callbacks hold a pointer to this object, so finish replaces them, at the latest from the
 * destructor.
 */
#include "rdpdflog.h"

#include "rdlog.h"
#include "rdmupdfmessages.h"

#include <mupdf/fitz.h>

RdPdfLog::~RdPdfLog()
{
    finish(QString());
}

void RdPdfLog::collect(fz_context* ctx)
{
    finish(QString());
    m_ctx = ctx;
    if (!m_ctx)
        return;
    fz_set_warning_callback(m_ctx, &RdPdfLog::keep, this);
    fz_set_error_callback(m_ctx, &RdPdfLog::keep, this);
}

void RdPdfLog::finish(const QString& line)
{
    if (m_ctx) {
        // Repeated warnings are counted until a flush.
        fz_flush_warnings(m_ctx);
        rdForwardMuPdfMessages(m_ctx);
        m_ctx = nullptr;
    }
    // Copied after the flush, which can still add a message through keep.
    QStringList parts = m_messages;
    if (!line.isEmpty())
        parts.prepend(line);
    if (!parts.isEmpty())
        qCWarning(lcPdf).noquote() << parts.join(QStringLiteral("; "));
    m_messages.clear();
}

void RdPdfLog::keep(void* user, const char* message)
{
    static_cast<RdPdfLog*>(user)->m_messages << QString::fromUtf8(message);
}
