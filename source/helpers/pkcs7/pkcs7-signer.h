#ifndef FENNICK_HELPERS_PKCS7_SIGNER_H
#define FENNICK_HELPERS_PKCS7_SIGNER_H

#include <mupdf/pdf.h>

#include <openssl/x509.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The parts of a certificate subject; released with pkcs7_openssl_drop_designated_name (which is
 * MuPDF's pdf_signature_drop_distinguished_name, so MuPDF may release them too). */
typedef pdf_pkcs7_distinguished_name pdf_pkcs7_designated_name;

/* Room kept in a signature's Contents beyond a dry run: the timestamp token and any growth of
 * the revocation data between the dry run and the real one. */
#define FNK_SIGNER_MARGIN 10000

/* A reference-counted signer of detached SHA-256 PKCS#7 signatures from a PKCS#12 file, with
 * MuPDF's operations, so that MuPDF's save completes the signatures it holds. It keeps the first
 * private key of the file and the first certificate that belongs to that key. Throws "Can't open
 * pfx file: %s", "Invalid pfx file: %s", "Failed to obtain public key" or "Failed to obtain
 * certificate". */
pdf_pkcs7_signer *pkcs7_openssl_read_pfx(fz_context *ctx, const char *pfile, const char *pw);

/* The timestamp server that the signer's MuPDF create_digest asks (copied; NULL asks none). */
void fnk_signer_set_tsa_url(fz_context *ctx, pdf_pkcs7_signer *signer, const char *tsa_url);

/* The DER PKCS#7 of the bytes of stm (NULL: nothing hashed) by a signer of
 * pkcs7_openssl_read_pfx, with the revocation data of its chain and, when tsa_url is not NULL, a
 * timestamp token of that server. buf NULL: only *len is set. Otherwise *len holds the capacity on
 * entry and the encoded length on return. 1 on success, 0 on failure (also when buf is too small;
 * *len then holds the length needed). A timestamp that cannot be had prints "\n add ts failure"
 * and leaves the signature without a token. */
int signer_create_digest(pdf_pkcs7_signer *signer, const char *tsa_url, fz_stream *stm, unsigned char *buf,
	int *len);

/* The subject parts after "/CN=", "/O=", "/OU=", "/emailAddress=" and "/C=" of the certificate's
 * one-line subject, each up to the next "/"; a missing part is NULL. */
pdf_pkcs7_designated_name *x509_designated_name(fz_context *ctx, X509 *cert);
/* The same for the certificate of the first signer of a DER PKCS#7; NULL when it does not parse,
 * has no signer or does not carry that certificate. */
pdf_pkcs7_designated_name *pkcs7_openssl_designated_name(fz_context *ctx, const unsigned char *der, int len);
void pkcs7_openssl_drop_designated_name(fz_context *ctx, pdf_pkcs7_designated_name *name);

#ifdef __cplusplus
}
#endif

#endif
