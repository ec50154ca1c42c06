#ifndef FENNICK_HELPERS_CERT_REVOKE_CHECK_OSSL_H
#define FENNICK_HELPERS_CERT_REVOKE_CHECK_OSSL_H

#include <openssl/conf.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Slots of revoke_info_s: one per certificate of a chain but its last. */
#define FNK_REVOKE_SLOTS 10

/* Revocation data of a chain, caller-owned and zero-filled before use: slot i belongs to the
 * i-th certificate, whose issuer is the (i+1)-th. Buffers come from the crypto library's DER
 * encoder (freed with the C library's free); a slot with neither ends the used part. Released
 * with clear_revoke_info. */
typedef struct revoke_info_s
{
	unsigned char *ocsp[FNK_REVOKE_SLOTS];
	int ocsp_len[FNK_REVOKE_SLOTS];
	unsigned char *crl[FNK_REVOKE_SLOTS];
	int crl_len[FNK_REVOKE_SLOTS];
} revoke_info_s;

/* Results besides 0 (good) and 1 (no data, unreadable data or no check possible). */
enum
{
	FNK_REVOKE_CRL_EXPIRED = 12,
	FNK_REVOKE_REVOKED = 23,
	FNK_REVOKE_OCSP_OUTDATED = 74,
};

/* The seconds each OCSP wait (connect, and each wait of the exchange) lasts at most; default 10. */
void fnk_ocsp_set_wait(int seconds);

/* The first OCSP URI of the certificate's authority information access (OPENSSL_free'd), or NULL. */
char *get_cert_ocsp_url(X509 *cert);

/* Adds the id of cert (digest md over issuer name and key, and serial) to *req, made when NULL,
 * and to ids when given. 1, or 0 with a diagnostic on the error stream. */
int add_ocsp_cert(OCSP_REQUEST **req, X509 *cert, const EVP_MD *md, X509 *issuer, STACK_OF(OCSP_CERTID) *ids);

/* The OCSP exchange (the PKI library's): waits of at most timeout seconds, -1 blocks; the
 * calling thread's online budget ends them too. Diagnostics go to the error stream. The
 * response, or NULL. */
OCSP_RESPONSE *query_responder(BIO *cbio, const char *host, const char *path, STACK_OF(CONF_VALUE) *headers,
	OCSP_REQUEST *req, int timeout);
OCSP_RESPONSE *process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
	int use_ssl, STACK_OF(CONF_VALUE) *headers, int timeout);

/* An OCSP response from a file, DER, else PEM "OCSP RESPONSE"; NULL when neither. */
OCSP_RESPONSE *load_ocsp(const char *path);
/* A CRL from a file, DER, else PEM; NULL when neither. */
X509_CRL *load_crl(const char *path);

/* The OCSP response of cert from its responder (or the "Ocsps" cache while current) into a new
 * *out of *out_len bytes. 0 on success, 1 on failure. */
int req_ocsp(X509 *cert, X509 *issuer, unsigned char **out, int *out_len);
/* req_ocsp with cleared outputs: 1 when it succeeded, else 0. */
int get_cert_ocsp(X509 *cert, X509 *issuer, unsigned char **out, int *out_len);
/* The DER CRL of the first distribution point of cert that gives one (the "Crls" cache while
 * current, else downloaded) into a new *out; outputs cleared first. 1 when a CRL was had, else 0. */
int get_cert_crl(X509 *cert, unsigned char **out, int *out_len);

/* Checks a DER OCSP response against the chain at *check_time (now when NULL): 0 its signature
 * and responder verify with the chain's last certificate as anchor and no certificate it speaks
 * of is revoked or outdated (the responder, or the certificate the answer is about, into
 * *responder when given); 23 revoked; 74 outdated; 1 otherwise. Copies of the response's
 * certificates go to certs when given. */
int verify_cert_ocsp(STACK_OF(X509) *chain, const unsigned char *der, int len, const int64_t *check_time,
	STACK_OF(X509) *certs, X509 **responder);
/* Checks a CRL (DER or PEM) of a chain certificate's issuer at *check_time: 0 not revoked (a copy
 * of the checked certificate into *checked when given), 12 expired, 23 revoked, 1 otherwise. */
int verify_cert_crl(STACK_OF(X509) *chain, const unsigned char *data, int len, const int64_t *check_time,
	X509 **checked);

/* Fetches the revocation data of cert's chain (built into chain, or a private stack, and completed
 * with the issuer of its last certificate) into info, slot after slot until one has nothing: OCSP
 * first with CRL fallback, CRLs only with crl_only, OCSP alone with no_fallback (both: nothing
 * fetched). Fetched data stays only when it verifies and speaks for the slot's certificate.
 * 0, 1 no chain, 23 a certificate revoked. The certificates that came with the kept OCSP
 * responses are appended to chain. */
int get_cert_revoke_info(X509 *cert, revoke_info_s *info, int crl_only, int no_fallback, STACK_OF(X509) *chain);

/* 0 when the data of info covers every certificate of cert's chain (its issuers from certs, else
 * fetched, completed with the issuer of the last one) at *check_time (now when NULL); 23 revoked;
 * 1 no data, not enough coverage or no chain. */
int verify_cert_revoke_info(X509 *cert, STACK_OF(X509) *certs, revoke_info_s *info, const int64_t *check_time);

/* Frees the responses and CRLs of the used slots; the record stays the caller's. */
void clear_revoke_info(revoke_info_s *info);

#ifdef __cplusplus
}
#endif

#endif
