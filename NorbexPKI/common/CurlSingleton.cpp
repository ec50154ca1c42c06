/*
 * Double-checked initialisation: the atomic flag lets repeat calls return without the mutex, and
 * cleanup runs at exit only when initialisation had succeeded.
 */
#include "CurlSingleton.h"

#include <curl/curl.h>

CurlSingleton &CurlSingleton::Instance()
{
    // A function-local static: built on first use, so no other static's order matters.
    static CurlSingleton instance;
    return instance;
}

CurlSingleton::CurlSingleton()
    : initialised(false)
{
}

CurlSingleton::~CurlSingleton()
{
    if (initialised.load())
        curl_global_cleanup();
}

bool CurlSingleton::Initialise()
{
    if (initialised.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> guard(lock);
    // Tested again under the lock, since another thread may have initialised between the first
    // load and here.
    if (!initialised.load(std::memory_order_relaxed) && curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK)
        initialised.store(true, std::memory_order_release);
    return initialised.load(std::memory_order_relaxed);
}
