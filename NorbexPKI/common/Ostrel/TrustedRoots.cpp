/*
 * Reads the certificates of the regular files in the given folders once, at construction, into one
 * stack that lookups and copies then use. stamp reads no certificates: comparing two stamps tells
 * whether a new object is needed. Subfolders are not entered.
 */
#include "TrustedRoots.h"

#include "CertificateOpenssl.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

TrustedRoots::TrustedRoots(const std::vector<std::string> &folders)
    : roots(sk_X509_new_null())
{
    for (const std::string &folder : folders) {
        std::error_code error;
        // A folder that cannot be opened or read further is left without an exception, and the
        // next one follows. increment overwrites error, so a file that fails the type check does
        // not end the loop.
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

std::string TrustedRoots::stamp(const std::vector<std::string> &folders)
{
    std::string text;
    for (const std::string &folder : folders) {
        std::vector<std::string> files;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            struct stat info;
            if (::stat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            files.push_back(it->path().filename().string() + '\t' + std::to_string(info.st_size) + '\t'
                            + std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + '\t'
                            + std::to_string(info.st_ino) + '\n');
        }
        // Directory order is unspecified; without sorting, an unchanged folder could give a
        // different stamp.
        std::sort(files.begin(), files.end());
        text += folder + '\n';
        for (const std::string &file : files)
            text += file;
    }
    return text;
}

void TrustedRoots::addFile(const std::string &path)
{
    X509StackPtr certs(CERTIFICATE::load_cert_chain(path.c_str(), 0, nullptr));
    while (roots && certs && sk_X509_num(certs.get()) > 0) {
        // cert holds the certificate between the two stacks, so a failed push frees it instead of
        // leaking it.
        X509Ptr cert(sk_X509_shift(certs.get()));
        if (!sk_X509_push(roots.get(), cert.get()))
            return;
        cert.release();
    }
}
