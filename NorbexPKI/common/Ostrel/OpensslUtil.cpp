/*
 * Starts the crypto library once per process, manages a mutex for callers, and turns queued errors
 * into text. Start-up loads the providers and registers their unloading at exit; its order
 * matters, and the functions that use the library's algorithms rely on it having run.
 */
#include "OpensslUtil.h"

#include "gm_objects.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

std::atomic<bool> OpensslUtil::IsInited { false };
pthread_mutex_t *g_OpensslLock = nullptr;

namespace {

const int maxErrorLines = 16;
const int maxErrorLineLength = 511;

OSSL_PROVIDER *legacyProvider = nullptr;
OSSL_PROVIDER *defaultProvider = nullptr;

// Unloaded before the library's own clean-up (registered earlier, so it runs later); otherwise
// what the legacy provider holds is never freed.
void unloadProviders()
{
    OSSL_PROVIDER_unload(defaultProvider);
    OSSL_PROVIDER_unload(legacyProvider);
}

void startCrypto()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS
                            | OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ENGINE_ALL_BUILTIN,
                        nullptr);
    GM_init_objects();
    // Loading one provider by hand stops the library from loading the default one by itself.
    legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
    defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
    std::atexit(unloadProviders);
    // Set last, so a thread that reads true does not meet a start-up still under way.
    OpensslUtil::IsInited = true;
}

std::string errorLine(unsigned long code, const char *file, int line, const char *data, int flags)
{
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    // The data counts as printable text only when its flag says so.
    const bool hasData = data != nullptr && *data != '\0' && (flags & ERR_TXT_STRING);
    char formatted[maxErrorLineLength + 1];
    // Cuts a line at 511 characters, however long the attached data is.
    std::snprintf(formatted, sizeof(formatted), "%s, file[%d]:%s%s%s\n", text, line, file ? file : "",
                  hasData ? ", data:" : "", hasData ? data : "");
    return formatted;
}

} // namespace

void OpensslUtil::OpenSSLInit()
{
    static std::once_flag once;
    // Threads that arrive during start-up wait here until it has finished.
    std::call_once(once, startCrypto);
}

int OpensslUtil::OpenSSLThreadInit()
{
    // Releases an earlier mutex, so a repeated call does not leak it; no thread may hold or use
    // the mutex meanwhile.
    OpenSSLThreadUninit();
    g_OpensslLock = new pthread_mutex_t;
    return pthread_mutex_init(g_OpensslLock, nullptr);
}

void OpensslUtil::OpenSSLThreadUninit()
{
    if (!g_OpensslLock)
        return;
    pthread_mutex_destroy(g_OpensslLock);
    delete g_OpensslLock;
    g_OpensslLock = nullptr;
}

std::string OpensslUtil::GetOpenSSLErrors()
{
    std::string result;
    for (int i = 0; i < maxErrorLines; ++i) {
        const char *file = nullptr;
        const char *data = nullptr;
        int line = 0;
        int flags = 0;
        // Removes the oldest entry first; errors beyond the sixteenth stay queued for the next
        // call.
        const unsigned long code = ERR_get_error_all(&file, &line, nullptr, &data, &flags);
        if (code == 0)
            break;
        result += errorLine(code, file, line, data, flags);
    }
    return result;
}

void stackOfX509Deleter(STACK_OF(X509) *certs)
{
    // Freeing just the list would leak the certificates in it.
    sk_X509_pop_free(certs, X509_free);
}

void stackOfCRLDeleter(STACK_OF(X509_CRL) *crls)
{
    sk_X509_CRL_pop_free(crls, X509_CRL_free);
}

void stackOfPKCS7_SIGNER_INFODeleter(STACK_OF(PKCS7_SIGNER_INFO) *infos)
{
    sk_PKCS7_SIGNER_INFO_pop_free(infos, PKCS7_SIGNER_INFO_free);
}
