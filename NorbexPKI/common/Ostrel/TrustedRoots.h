#ifndef TRUSTEDROOTS_H
#define TRUSTEDROOTS_H

#include "OpensslPtr.h"

#include <string>
#include <vector>

// The root certificates of a set of folders: every regular file's certificates (DER, or one or
// more PEM blocks); files that hold none are skipped.
class TrustedRoots
{
public:
    explicit TrustedRoots(const std::vector<std::string> &folders);

    // True when the very certificate (the same DER encoding) is one of the roots.
    bool contains(X509 *cert) const;

private:
    void addFile(const std::string &path);

    X509StackPtr roots;
};

#endif
