// PKCS#7 signatures, standard and GM: their facts, and verification over a fixed text.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    char digestName[16] = {};
    std::vector<unsigned char> chain(65536);
    std::vector<unsigned char> token(8192);
    int chainLen = int(chain.size());
    int tokenLen = int(token.size());
    GetPkcs7Info(data, int(size), digestName, chain.data(), &chainLen, token.data(), &tokenLen);
    static const char signedText[] = "Fennick fuzz data";
    Pkcs7Verify(signedText, int(sizeof signedText - 1), data, int(size));
    return 0;
}
