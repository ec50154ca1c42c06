// PKCS#7 signatures, standard and GM: their facts, and verification over a fixed text.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzSupport::memoryInput(size))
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
