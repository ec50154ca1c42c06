// Pasted certificate requests.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Skips empty input and anything over a megabyte, so the cast to int cannot overflow.
    if (!FuzzSupport::memoryInput(size))
        return 0;
    stuCSRINFO info = {};
    CheckCSR(reinterpret_cast<const char *>(data), int(size), &info);
    return 0;
}
