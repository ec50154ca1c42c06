// RFC 3161 timestamp responses and tokens: their facts, and verification against a digest.
#include "NorbexPKI.h"
#include "fuzzsupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzSupport::memoryInput(size))
        return 0;
    char digestName[16] = {};
    int64_t signingTime = 0;
    std::vector<unsigned char> chain(65536);
    int chainLen = int(chain.size());
    GetTimestampInfo(data, int(size), digestName, &signingTime, chain.data(), &chainLen);
    static const unsigned char digest[32] = {1, 2, 3};
    // No trusted certificates: the chain the token carries is checked as it stands.
    TimestampVerify(nullptr, 0, nullptr, 0, digest, int(sizeof digest), nullptr, 0, data, int(size));
    return 0;
}
