#include "CertificateKeys.h"

#include "OpensslPtr.h"

#include <list>
#include <mutex>
#include <string>
#include <utility>

namespace {

// A few signers per document; enough to keep them all.
const std::size_t kKept = 16;

struct Kept
{
    std::string cert;
    EvpPkeyPtr key;
};

std::mutex keysLock;
std::list<Kept> keys; // most recently used first

EVP_PKEY *newReference(EVP_PKEY *key)
{
    return EVP_PKEY_up_ref(key) == 1 ? key : nullptr;
}

} // namespace

EVP_PKEY *CertificateKeys::find(const char *cert, int certLen)
{
    if (!cert || certLen <= 0)
        return nullptr;
    const std::string wanted(cert, std::size_t(certLen));
    const std::lock_guard<std::mutex> lock(keysLock);
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (it->cert == wanted) {
            keys.splice(keys.begin(), keys, it);
            return newReference(keys.front().key.get());
        }
    }
    return nullptr;
}

void CertificateKeys::keep(const char *cert, int certLen, EVP_PKEY *key)
{
    // A length of 0 names a file, whose content may change.
    if (!cert || certLen <= 0 || !key)
        return;
    EvpPkeyPtr own(newReference(key));
    if (!own)
        return;
    const std::lock_guard<std::mutex> lock(keysLock);
    keys.push_front(Kept{std::string(cert, std::size_t(certLen)), std::move(own)});
    if (keys.size() > kKept)
        keys.pop_back();
}
