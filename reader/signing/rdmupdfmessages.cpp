/*
 * Sends a context's MuPDF warnings and errors to the debug log through two callbacks that need no
 * user data; a null context is ignored.
 */
#include "rdmupdfmessages.h"

#include "rdlog.h"

#include <mupdf/fitz.h>

namespace {
void muPdfWarning(void*, const char* message)
{
    qCDebug(lcPdf, "MuPDF warning: %s", message);
}

void muPdfError(void*, const char* message)
{
    qCDebug(lcPdf, "MuPDF error: %s", message);
}
}

void rdForwardMuPdfMessages(fz_context* ctx)
{
    if (!ctx)
        return;
    fz_set_warning_callback(ctx, muPdfWarning, nullptr);
    fz_set_error_callback(ctx, muPdfError, nullptr);
}
