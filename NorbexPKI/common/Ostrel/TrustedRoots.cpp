#include "TrustedRoots.h"

#include "CertificateOpenssl.h"

#include <filesystem>
#include <system_error>

TrustedRoots::TrustedRoots(const std::vector<std::string> &folders)
    : roots(sk_X509_new_null())
{
    for (const std::string &folder : folders) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error))
                addFile(it->path().string());
        }
    }
}

bool TrustedRoots::contains(X509 *cert) const
{
    for (int i = 0; cert && i < sk_X509_num(roots.get()); ++i) {
        if (X509_cmp(sk_X509_value(roots.get(), i), cert) == 0)
            return true;
    }
    return false;
}

STACK_OF(X509) *TrustedRoots::certificates() const
{
    return roots ? X509_chain_up_ref(roots.get()) : nullptr;
}

void TrustedRoots::addFile(const std::string &path)
{
    X509StackPtr certs(CERTIFICATE::load_cert_chain(path.c_str(), 0, nullptr));
    while (roots && certs && sk_X509_num(certs.get()) > 0) {
        X509Ptr cert(sk_X509_shift(certs.get()));
        if (!sk_X509_push(roots.get(), cert.get()))
            return;
        cert.release();
    }
}
