#ifndef OPENSSLUTIL_H
#define OPENSSLUTIL_H

#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <pthread.h>

#include <atomic>
#include <string>

// Housekeeping around the crypto library: start-up, a mutex for callers, error texts.
class OpensslUtil
{
public:
    // Runs once per process, also when called from several threads: algorithms, error texts and
    // engines without the configuration file, the GM objects, and the legacy and default
    // providers (without the legacy one, old PKCS#12 files read as a wrong PIN).
    // Every function of the PKI interface calls it first.
    static void OpenSSLInit();

    // The process mutex g_OpensslLock, for callers that want one; nothing here locks it.
    static int OpenSSLThreadInit();
    static void OpenSSLThreadUninit();

    // The calling thread's pending errors (at most 16), one line each, taken off the queue.
    static std::string GetOpenSSLErrors();

    static std::atomic<bool> IsInited;
};

extern pthread_mutex_t *g_OpensslLock;

// Release a list together with its elements; a null list is ignored.
void stackOfX509Deleter(STACK_OF(X509) *certs);
void stackOfCRLDeleter(STACK_OF(X509_CRL) *crls);
void stackOfPKCS7_SIGNER_INFODeleter(STACK_OF(PKCS7_SIGNER_INFO) *infos);

#endif
