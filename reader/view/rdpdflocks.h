#ifndef RDPDFLOCKS_H
#define RDPDFLOCKS_H

#include <cstddef>

struct fz_context;

// MuPDF contexts that can be cloned onto other threads: their locking callbacks take one
// process-wide mutex per lock MuPDF asks for, never destroyed while a context may still use them.
class RdPdfLocks
{
public:
    RdPdfLocks() = delete;

    // A new context with the locks and a store of at most storeBytes; null when it cannot be made.
    static fz_context* newContext(size_t storeBytes);
};

#endif
