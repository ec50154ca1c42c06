/*
 * Answers repeated certificate downloads from the thread's innermost live cache; objects link
 * through m_previous and must be destroyed in reverse order of creation. The map keeps its own
 * reference, and callers free the one they receive.
 */
#include "IssuerDownloads.h"

namespace {
thread_local IssuerDownloads *t_current = nullptr;

X509 *newReference(X509 *cert)
{
    return cert && X509_up_ref(cert) == 1 ? cert : nullptr;
}
} // namespace

IssuerDownloads::IssuerDownloads()
    : m_previous(t_current)
{
    t_current = this;
}

IssuerDownloads::~IssuerDownloads()
{
    t_current = m_previous;
}

X509 *IssuerDownloads::fetch(const std::string &url, const std::function<X509 *()> &download)
{
    IssuerDownloads *cache = t_current;
    if (!cache)
        return download();
    auto found = cache->m_issuers.find(url);
    if (found == cache->m_issuers.end())
        found = cache->m_issuers.emplace(url, X509Ptr(download())).first;
    return newReference(found->second.get());
}
