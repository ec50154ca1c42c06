#ifndef CURLSINGLETON_H
#define CURLSINGLETON_H

#include <atomic>
#include <mutex>

// libcurl's process-wide initialisation, done once from whichever thread comes first and undone
// at process exit. A failed initialisation is tried again by the next caller.
class CurlSingleton
{
public:
    static CurlSingleton &Instance();

    bool Initialise();

private:
    CurlSingleton();
    ~CurlSingleton();
    CurlSingleton(const CurlSingleton &) = delete;
    CurlSingleton &operator=(const CurlSingleton &) = delete;

    std::atomic<bool> initialised;
    std::mutex lock;
};

#endif
