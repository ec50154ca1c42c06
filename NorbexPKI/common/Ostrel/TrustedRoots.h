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
    // The roots with a new reference each, in a new stack the caller frees; null on failure.
    STACK_OF(X509) *certificates() const;
    // The folders and, sorted, each regular file's name, size, modification time and inode: what
    // the roots would be read from. Equal stamps mean unchanged roots.
    static std::string stamp(const std::vector<std::string> &folders);

private:
    void addFile(const std::string &path);

    X509StackPtr roots;
};

#endif
