#ifndef ISSUERDOWNLOADS_H
#define ISSUERDOWNLOADS_H

#include "OpensslPtr.h"

#include <openssl/x509.h>

#include <functional>
#include <map>
#include <string>

// The issuer certificates of one load: while an object lives, the caIssuers downloads of its
// thread reach each address once and answer again from memory, a failed download included (a
// server that did not answer is not waited for again). The seals of a package are mostly made
// by few signers, whose chains name the same addresses. Made and dropped with the load.
class IssuerDownloads
{
public:
    // Becomes the thread's issuer cache until it is destroyed.
    IssuerDownloads();
    ~IssuerDownloads();
    IssuerDownloads(const IssuerDownloads &) = delete;
    IssuerDownloads &operator=(const IssuerDownloads &) = delete;

    // The certificate at the address, a new reference or null: from the thread's cache when one
    // lives and has the address, otherwise from `download`, kept when a cache lives.
    static X509 *fetch(const std::string &url, const std::function<X509 *()> &download);

private:
    std::map<std::string, X509Ptr> m_issuers; // null for a download that failed
    IssuerDownloads *m_previous;              // the cache this one stands in for while it lives
};

#endif
