#include "rdpdflocks.h"

#include <mupdf/fitz.h>

#include <mutex>

namespace {

// Leaked on purpose: a context dropped during the program's exit may still lock.
std::mutex* mutexes()
{
    static std::mutex* all = new std::mutex[FZ_LOCK_MAX];
    return all;
}

void lock(void*, int which)
{
    mutexes()[which].lock();
}

void unlock(void*, int which)
{
    mutexes()[which].unlock();
}

} // namespace

fz_context* RdPdfLocks::newContext(size_t storeBytes)
{
    static const fz_locks_context callbacks = {nullptr, lock, unlock};
    return fz_new_context(nullptr, &callbacks, storeBytes);
}
