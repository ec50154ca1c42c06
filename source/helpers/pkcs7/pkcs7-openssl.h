#ifndef FENNICK_HELPERS_PKCS7_OPENSSL_H
#define FENNICK_HELPERS_PKCS7_OPENSSL_H

#include <mupdf/fitz.h>

#include <openssl/bio.h>
#include <openssl/pkcs7.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the PKCS#7 checks, shared with the status of a signature record. */
enum
{
	FNK_P7_VALID = 0,
	FNK_P7_NO_SIGNER = 1,
	FNK_P7_SIGNER_CERT_MISSING = 2,
	FNK_P7_MISMATCH = 3,
	FNK_P7_SELF_SIGNED = 4,
	FNK_P7_SELF_SIGNED_IN_CHAIN = 5,
	FNK_P7_TIMESTAMP_FAILED = 9,
	FNK_P7_FAILED = 21,
};

/* A PKCS#7 decoded from DER (trailing bytes, such as the zero padding of a PDF signature, are
 * ignored); NULL when it does not decode. */
PKCS7 *fnk_pkcs7_decode(const unsigned char *der, int len);

/* The first signer info of a signed PKCS#7, NULL when there is none. */
PKCS7_SIGNER_INFO *fnk_pkcs7_first_signer(PKCS7 *p7);

/* A read-only reader over a MuPDF stream, which stays the caller's; a stream error reads as a
 * reader error. NULL on failure. */
BIO *BIO_new_stream(fz_context *ctx, fz_stream *stm);

/* The certificates of a signedData or signedAndEnvelopedData PKCS#7 (they belong to it); NULL
 * for other types or no content. */
STACK_OF(X509) *pk7_certs(PKCS7 *p7);

/* Digests data (to its end) and checks every signer's signature: 0, 1 no signer information,
 * 3 digest or signature mismatch, 21 any other failure. data stays the caller's. */
int pk7_verify_sig(PKCS7 *p7, BIO *data);

/* The DER PKCS#7 against the signed bytes of stm, then its first signer's RFC 3161 timestamp
 * token against the signature and the trusted certificates: 0, 1, 3, 9 (token) or 21. */
int pkcs7_openssl_check_digest(fz_context *ctx, fz_stream *stm, const unsigned char *der, int len);

/* 0 when the DER token is a timestamp of the first signer's signature value of the DER PKCS#7
 * whose chain ends in a trusted certificate, else 9. */
int fnk_pkcs7_check_token(const unsigned char *der, int len, const unsigned char *token, int token_len);

/* The signer certificates of a DER PKCS#7 on their own, with no trusted certificate: 0, 1, 2
 * signer certificate missing, 4 self-signed signer, 5 self-signed certificate in its chain, 21. */
int pkcs7_openssl_check_certificate(const unsigned char *der, int len);

#ifdef __cplusplus
}
#endif

#endif
