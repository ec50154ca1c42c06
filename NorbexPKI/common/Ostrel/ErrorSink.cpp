/*
 * Forwards formatted diagnostics and queued library errors to a BIO; with a null sink the error
 * queue stays untouched.
 */
#include "ErrorSink.h"

#include <openssl/err.h>

#include <cstdarg>

namespace ErrorSink {

void Print(BIO *sink, const char *format, ...)
{
    if (!sink)
        return;
    va_list arguments;
    va_start(arguments, format);
    BIO_vprintf(sink, format, arguments);
    va_end(arguments);
}

void PrintErrors(BIO *sink)
{
    if (sink)
        ERR_print_errors(sink);
}

} // namespace ErrorSink
