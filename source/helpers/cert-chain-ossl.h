#ifndef FENNICK_HELPERS_CERT_CHAIN_OSSL_H
#define FENNICK_HELPERS_CERT_CHAIN_OSSL_H

#include <openssl/bio.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Certificate kinds of public_cert. */
enum
{
	FNK_CERT_DER = 1,
	FNK_CERT_PEM = 3,
	FNK_CERT_PKCS12 = 5,
};

/* Mode of verify_certs that accepts CRLs not yet valid. */
#define FNK_VERIFY_FUTURE_CRLS 11

/* A reader over len bytes, or over the file named by data when len is 0. NULL on failure. */
BIO *mem_to_bio(const void *data, int len);

/* One certificate of the given kind from the reader (a PKCS#12 opens with password, its key is
 * dropped). NULL for another kind or unreadable input. */
X509 *public_cert(BIO *bio, int kind, const char *password);

/* One certificate from bytes or a file (len 0), DER, PEM or PKCS#12 tried in turn. NULL when none. */
X509 *load_cert(const void *data, int len, const char *password);

/* Every certificate of the input, of the kind of the first one, in order; NULL when none.
 * Released with sk_X509_pop_free. */
STACK_OF(X509) *load_cert_chain(const void *data, int len, const char *password);

/* 1 when an equal certificate is in chain. */
int exist_in_chain(X509 *cert, STACK_OF(X509) *chain);

/* The first http or https caIssuers address of the authority information access, OPENSSL_free'd
 * by the caller; NULL when there is none. */
char *get_cert_aia(X509 *cert);

/* The issuer named by the subject's caIssuers address: from the AIA cache when it is there, valid
 * now and issued the subject, else downloaded (and cached when it issued the subject). NULL when
 * none can be had. The caller checks that it issued the subject and frees it. */
X509 *get_issuer_from_aia(X509 *subject);

/* Completes the chain of cert in the caller's stack: issuers found in the stack, then fetched
 * through AIA, up to (not including) the first self-issued certificate. 0 when the stack holds a
 * certificate afterwards, else 1. */
int get_certchain(X509 *cert, STACK_OF(X509) *stack);

/* The only signer of a signed PKCS#7 with its issuers from the PKCS#7, completed by
 * get_certchain. NULL without exactly one signer. Released with sk_X509_pop_free. */
STACK_OF(X509) *fnk_pkcs7_chain(PKCS7 *p7);

/* 1 when cert is valid at *check_time (now when NULL or not above 0); the flags tell why not.
 * A NULL certificate gives 0 and leaves the flags alone. */
int is_cert_time_valid(X509 *cert, int *expired, int *not_yet_valid, const int64_t *check_time);

/* A new store of the certificates this system trusts: the system's trusted certificates and the
 * trusted roots of the program's settings, with the CRL check of verify_certs. NULL on failure.
 * The caller may change it. */
X509_STORE *fnk_new_trusted_store(void);

/* The same certificates in the process's shared store, with a new reference the caller drops with
 * X509_STORE_free; the caller must not change it (it may be in use on other threads). Built once,
 * and again when the trusted-root settings or the files of their folders changed. NULL on failure. */
X509_STORE *fnk_trusted_store(void);

/* Verifies cert with chain as untrusted intermediates against the trusted certificates at
 * *check_time (now when NULL or 0), with the CRLs of cert when crls is given. 0 valid; 9 no
 * certificate or one not yet valid; 10 expired; 27 no chain; -1 the check could not be set up;
 * else the crypto library's verification error. */
int verify_certs(X509 *cert, STACK_OF(X509) *chain, STACK_OF(X509_CRL) *crls, const int64_t *check_time, int mode);

#ifdef __cplusplus
}
#endif

#endif
