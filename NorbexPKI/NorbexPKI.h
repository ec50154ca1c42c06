#ifndef NORBEXPKI_H
#define NORBEXPKI_H

/* The PKI C interface: plain bytes in, plain bytes out.
 *
 * Certificate, chain, key and PKCS#12 inputs are a pointer and a signed 32-bit length: above 0
 * bytes in memory, below 0 a NUL-terminated text in memory, 0 a NUL-terminated file path. Data
 * to digest, sign or verify and signatures are memory only. Outputs go to a caller buffer with an
 * in/out length: capacity in, full result length out (also when the result did not fit).
 * Passwords are NUL-terminated; null and empty both mean none.
 *
 * Digest, Sign and Verify answer 0 ok, 2 bad argument, 3 buffer missing or too small (the needed
 * length has been written), 4 certificate unreadable, 5 key unreadable, 6 signing failed,
 * 7 verification failed, 8 digest failed, 9 unknown hash selector.
 * Hash selectors: 0 SM3, 1 MD5, 2 SHA-1, 3 SHA-256, 4 SHA-224, 5 SHA-384, 6 SHA-512.
 * SM2 keys sign and verify with SM3 only, over the default user ID "1234567812345678".
 * Output format selectors: 2 DER, any other value PEM. */

#include "CertDetailInfo.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int Digest(const unsigned char *data, unsigned int dataLen, unsigned int hashSel, unsigned char *digest,
           unsigned int *digestLen);
int Sign(const unsigned char *data, int dataLen, const char *key, int keyLen, const char *keyPass,
         unsigned int hashSel, unsigned char *sig, unsigned int *sigLen);
int Verify(const unsigned char *data, int dataLen, const char *cert, int certLen, unsigned int hashSel,
           const unsigned char *sig, int sigLen);

/* PKCS#12 and conversions answer 0 on success (also when the buffer was too short: the returned
 * length then exceeds the capacity and nothing was copied) or a negative code.
 * GetPfxFromCertKey: -3 missing argument, -1 chain unreadable or empty, -2 key unreadable,
 * -5 key does not belong to the first certificate, -4 PKCS#12 creation failed. The PKCS#12 uses
 * the crypto library's default algorithms. */
int GetPfxFromCertKey(const char *chain, int chainLen, const char *key, int keyLen, const char *keyPass,
                      unsigned char *pfx, int *pfxLen, const char *pfxPass);
/* -3 missing argument, -1 input cannot be opened, -2 not a PKCS#12 or wrong password (outputs
 * untouched), -4 an output could not be written. The certificate output holds the signer
 * certificate first, then the other certificates; the key is protected when keyPass is given. */
int GetCertKeyFromPfx(const char *pfx, int pfxLen, const char *pfxPass, int format, unsigned char *cert,
                      int *certLen, unsigned char *key, int *keyLen, const char *keyPass);
/* -1 input unreadable or conversion failed. */
int CertConv(const char *cert, int certLen, int format, unsigned char *out, int *outLen);
int KeyConv(const char *key, int keyLen, const char *pass, int format, unsigned char *out, int *outLen);

/* Key parameters as minimal big-endian bytes. GetRsaParam: -1 missing length pointer, -2 no
 * usable RSA key; the private values are written only when the key has them. GetEccVal and
 * GetEccXY: -1 on any failure. */
int GetRsaParam(const char *key, int keyLen, const char *pass, int unused, unsigned char *n, int *nLen,
                unsigned char *e, int *eLen, unsigned char *p, int *pLen, unsigned char *q, int *qLen,
                unsigned char *dmp1, int *dmp1Len, unsigned char *dmq1, int *dmq1Len, unsigned char *iqmp,
                int *iqmpLen);
int GetEccVal(const char *key, int keyLen, const char *pass, unsigned char *val, int *valLen);
int GetEccXY(const char *key, int keyLen, unsigned char *x, int *xLen, unsigned char *y, int *yLen);

/* Certificate chains: the certificate first, then each issuer fetched from the caIssuers http(s)
 * address of the previous certificate's authority information access (30 s per download), up to
 * the first self-issued certificate, at most 16 certificates and never one twice. Failed downloads
 * only end the walk. Every call downloads again, unless the thread holds an IssuerDownloads
 * (common/Ostrel/IssuerDownloads.h), which keeps each address's answer while it lives.
 *
 * GetCertChain: 0 the chain's length is set, and the chain written when it fits (a too small or
 * null buffer is a size query that still downloads); 1 certificate unreadable or conversion
 * failed, 2 out of memory. The flag (may be null) says whether the chain ends in a self-issued
 * certificate. */
int GetCertChain(const char *cert, int certLen, int format, unsigned char *chain, int *chainLen, int *selfIssued);
/* The certificates of a signedData or signedAndEnvelopedData PKCS#7, in stored order: 0, else 1. */
int GetP7bCerts(const char *p7b, int p7bLen, int format, unsigned char *certs, int *certsLen);
/* The number of certificates of the chain, or -1. Without lengths it only counts, so that the
 * caller can size both arrays (one entry per certificate). With lengths, entry i is set to
 * certificate i's DER length, and the DER written to certs[i] when the entry was at least that large. */
int SplitCertChain(const char *chain, int chainLen, unsigned char **certs, int *certLens);

/* Chain verification at the check time (seconds since 1970 UTC, 0 now): 0 valid, otherwise an
 * X.509 verification error number of the crypto library, of which 9 means not yet valid, 10
 * expired, 27 not trusted, -1 the check could not be set up.
 *
 * VerifyCert trusts the given chain: 1 certificate unreadable, 2 chain unreadable (also when both
 * are). The chain must end in a self-signed certificate. */
int VerifyCert(const char *cert, int certLen, const char *chain, int chainLen, int64_t checkTime);
/* Builds the certificate's chain once, as GetCertChain does, and verifies the certificate against
 * it when it ends in one of the trusted root certificates (TrustSettings): 1 certificate
 * unreadable or the chain does not end self-issued (see the flag, may be null, as for
 * GetCertChain), 27 its self-issued end is not a trusted root, else as VerifyCert. A caller that
 * retries an incomplete chain calls this again while the flag stays 0. */
int VerifyCertChain(const char *cert, int certLen, int64_t checkTime, int *selfIssued);
/* VerifyCertChain with issuers at hand: the certificates of the trusted-root folders and `certs`
 * (a chain in memory, PEM or DER; null or a length of 0 for none) are searched for each issuer
 * first, and only a missing one is downloaded. */
int VerifyCertChainWith(const char *cert, int certLen, const char *certs, int certsLen, int64_t checkTime,
                        int *selfIssued);

/* Fills the record from the certificate (read without password) in the two passes of
 * CertDetailInfo.h: 1 filled, 0 no certificate could be read (the record is untouched). */
int GetCertInfo(const char *cert, int certLen, CertDetailInfo_st *info);

/* Certificate requests. Hashes: 1 SHA-1, 2 SHA-256, 3 SHA-384, 4 SHA-512, 5 SM3. Key types: 1 RSA
 * 2048, 2 RSA 4096, 16 EC P-256, 32 EC P-384, 48 EC P-521 (with hashes 1 to 4), 256 SM2 (with SM3
 * only). Subject fields are NUL-terminated; an empty field is left out. */
typedef struct stuCSRSUBJECT {
    char CN[64];
    char O[64];
    char OU[64];
    char C[3];
    char ST[128];
    char L[128];
    char emailAddress[128];
} stuCSRSUBJECT;

/* What CheckCSR reads out of a request: the subject as "name=value " entries, each followed by
 * CR LF, then any subjectAltName; "RSA", "DSA", "SM2" or "ECDSA" and the key size; the name of
 * the signature algorithm. */
typedef struct stuCSRINFO {
    char subject[1024];
    char keyType[24];
    int64_t keyBits;
    char sigAlg[30];
} stuCSRINFO;

/* A PEM request with a new key; the PEM key (PKCS#1 or SEC1) only when keyLen is given. Outputs
 * take what fits and the lengths are set to the full lengths. 0 ok, -1 not made, -2 bad argument. */
int GenerateCSR(const stuCSRSUBJECT *subject, int hash, int keyType, unsigned char *req, uint32_t *reqLen,
                unsigned char *key, uint32_t *keyLen);
/* Checks a pasted PEM request. 0 ok, -1 not a usable PEM request, -2 signature wrong, -3 key or
 * subject unusable, -4 algorithm name not written. */
int CheckCSR(const char *csr, int csrLen, stuCSRINFO *info);
/* GenerateCSR with the key pair made on a PKCS#11 token, where it stays. -3 engine not loaded,
 * -4 engine not initialised, -5 token list unreadable, -6 serial not among the tokens, -7 login
 * failed, -8 session not taken; otherwise the result of GenerateCSR. A key usage of 1 (exchange)
 * or 2 (signing) is handed to the token; a session, when not 0, is one the caller logged in. */
int GenerateCSRWithKey(const char *module, const char *serial, const char *pin, const char *container,
                       unsigned long session, const stuCSRSUBJECT *subject, int hash, int keyType, int keyUsage,
                       unsigned char *req, uint32_t *reqLen);

/* Pkcs7Sign: a detached PKCS#7 signature (DER) over the data bytes as given, with the signer
 * certificate, the chain's certificates, and the signed attributes content type, S/MIME
 * capabilities, signing time and message digest. SHA-256 for RSA and EC keys; an SM2 key gives
 * SM3, SM2-with-SM3 and the GM types gm-pkcs7-signedData / gm-pkcs7-data. Certificate and key are
 * read with the password; the data is an input pair (length 0: file path). Strict buffer:
 * 3 with the needed length when the buffer is missing or short; for EC and SM2 keys, whose
 * signatures vary in length, that is room for the longest signature, and a successful call sets
 * the actual length. */
int Pkcs7Sign(const char *data, int dataLen, const char *cert, int certLen, const char *chain, int chainLen,
              const char *key, int keyLen, const char *pass, unsigned char *out, int *outLen);
/* Pkcs7Verify: 0 when every signer info of the DER signature verifies over the data with its
 * signer certificate taken from the signature itself, 2 when the signature does not decode,
 * 7 otherwise. It does NOT check that the signer certificates lead to a trusted root: a
 * caller that needs to know who signed must verify the signer's chain itself (VerifyCert). */
int Pkcs7Verify(const char *data, int dataLen, const unsigned char *sig, int sigLen);
/* TimestampVerify: 0 when the RFC 3161 token (a DER response, whose status must be granted, or a
 * bare token; standard or GM-typed; RSA, EC or SM2) verifies against the data (input pair), else
 * the digest (memory), else the DER request (input pair, with its nonce and policy); the token's
 * version, signer name and signature are always checked. 2 when none of data, request and digest
 * is given or the token is missing, 1 out of memory, 7 otherwise.
 * Its signer chain must lead to the trusted certificates (chain input pair). Without them
 * (null pointer) the chain the token carries is trusted as it stands: that proves the token
 * intact, NOT that a trusted authority issued it; such a caller must check the signer's chain
 * itself (GetTimestampInfo gives it). With them as a file path (length 0), or without them, a
 * trusted certificate need not be self-signed. */
int TimestampVerify(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                    int digestLen, const char *trusted, int trustedLen, const unsigned char *token, int tokenLen);

/* Revocation checks answer 0 not revoked, 1 certificate unreadable, otherwise an X.509
 * verification error number: 23 revoked, 74 the OCSP check could not be completed. Times are
 * seconds since 1970 (UTC), 0 meaning now.
 * GetCertCRL: the DER CRL of the certificate's first distribution point that answers (http and
 * https only); 1 also when none gives a CRL. Lenient buffer. */
int GetCertCRL(const char *cert, int certLen, unsigned char *crl, int *crlLen);
/* VerifyCertOCSP asks the responder the certificate names. An issuer that did not issue the
 * certificate gives the X509_check_issued error without network traffic. */
int VerifyCertOCSP(const char *cert, int certLen, const char *issuer, int issuerLen, int64_t checkTime);
/* VerifyCertCRL: VerifyCert with the CRL (DER or PEM) checked for the certificate itself, its
 * signature included (SM2 CRLs with the default user ID): 2 chain unreadable, 1 certificate or
 * CRL unreadable, else as VerifyCert, with 23 revoked at or before the check time, 11 CRL not yet
 * valid, 12 CRL expired. */
int VerifyCertCRL(const char *cert, int certLen, const char *chain, int chainLen, const char *crl, int crlLen,
                  int64_t checkTime);

#ifdef __cplusplus
}

/* The digest of a hash selector, or null. */
const EVP_MD *GetMd(int selector);
/* Writes the number big-endian without leading zeros when it fits; the length is always set. */
void trans_to_bin(const BIGNUM *number, unsigned char *buffer, int *length);
/* A certificate's public key, else a public key, else a private key (caller frees); or null. */
EVP_PKEY *get_key(const char *key, int keyLen, const char *pass);

/* Facts of a PKCS#7 signature (standard or GM signedData), in lenient buffers: the first digest
 * algorithm's name in 16 bytes ("sha256", "sm3"), the first signer's signing time, the signer
 * chain (the only signer's certificate and its issuers found inside; the caller releases the list,
 * null when not wanted), and the RFC 3161 or GM timestamp token among its unsigned attributes.
 * Outputs with nothing to report keep their entry values. 0, or 2 when a chain is wanted and
 * there is none. The structure is brought into the standard form. */
int GetPkcs7InfoEx(PKCS7 *p7, char *digestName, int64_t *signingTime, STACK_OF(X509) **certs, unsigned char *token,
                   int *tokenLen);
/* The same for DER, with the chain as PEM: 2 does not decode or no chain, 1 chain conversion. */
int GetPkcs7Info(const unsigned char *der, int derLen, char *digestName, unsigned char *chain, int *chainLen,
                 unsigned char *token, int *tokenLen);
/* The same for a DER timestamp response or token: digest name, signing time, TSA chain as PEM. */
int GetTimestampInfo(const unsigned char *der, int derLen, char *digestName, int64_t *signingTime, unsigned char *chain,
                     int *chainLen);
#endif

#endif
