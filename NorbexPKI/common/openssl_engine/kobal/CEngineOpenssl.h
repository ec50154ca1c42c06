#ifndef CENGINEOPENSSL_H
#define CENGINEOPENSSL_H

#include <openssl/types.h>

// Holds one engine of the crypto library for the time of one operation: initialises it, makes it
// the RSA and EC implementation, passes control commands to it and releases it again.
class CEngineOpenssl
{
public:
    CEngineOpenssl();
    ~CEngineOpenssl();
    CEngineOpenssl(const CEngineOpenssl &) = delete;
    CEngineOpenssl &operator=(const CEngineOpenssl &) = delete;

    int Init(ENGINE *engine, bool rsa, bool ec);
    int SetEngineCtrl(int command, long number, void *pointer);

    // Keys that stand for a token key pair described by a certificate; the caller owns them.
    EVP_PKEY *load_rsa_key_from_engine(X509 *certificate);
    EVP_PKEY *load_ec_key_from_engine(X509 *certificate);
    EVP_PKEY *load_key_from_engine(X509 *certificate);

private:
    ENGINE *engine; // owns the caller's structural reference once Init has it
    bool registered;
};

#endif
