// PDF signature verification of a whole file.
#include "fuzzsupport.h"
#include "pdf/pdf-safe.h"

#include <QFile>

namespace {
fz_context *context = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray path = QFile::encodeName(FuzzSupport::writeScratch(QStringLiteral("input.pdf"), data, size));
    if (path.isEmpty())
        return 0;
    // Zeroed so that the cleanup in fz_always has defined fields to look at even when verifypdf
    // throws early.
    pdf_info_s info{};
    fz_try(context) verifypdf(context, path.constData(), &info);
    fz_always(context) free_pdf_info(context, &info);
    // Malformed files are expected to throw, so the error ends here and the shared context serves
    // the next input.
    fz_catch(context) {}
    return 0;
}
