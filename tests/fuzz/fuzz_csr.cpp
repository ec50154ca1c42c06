// Pasted certificate requests.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    stuCSRINFO info = {};
    CheckCSR(reinterpret_cast<const char *>(data), int(size), &info);
    return 0;
}
