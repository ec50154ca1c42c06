#ifndef GM_TS_H
#define GM_TS_H

#include <openssl/ts.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RFC 3161 timestamps whose token is a gm-pkcs7-signedData, or signed by an SM2 authority.
 * The library neither decodes a response with a GM-typed token nor checks SM2 token signatures
 * with the user ID. The token's inner content type must still be id-smime-ct-TSTInfo. */

/* d2i_TS_RESP for responses whose token may be in the GM form; the token of the result is in
 * the standard form. *in advances past the response read. Null on failure. */
TS_RESP *gm_d2i_TS_RESP(const unsigned char **in, long len);

/* PKCS7_to_TS_TST_INFO for a token of either form. */
TS_TST_INFO *gm_pkcs7_to_ts_tst_info(PKCS7 *token);

/* TS_RESP_verify_signature: one signer info, content present, the signer found among the
 * token's certificates and certs, its chain verified against the store for timestamp signing
 * (gm_x509_verify_cert, the token's certificates and certs as untrusted), its ESS signing
 * certificate attribute matching that chain, and the signature holding (gm_pkcs7_signature_verify).
 * On success *signer_out (when given) receives the signer with a new reference. 1 or 0. */
int gm_ts_resp_verify_signature(PKCS7 *token, STACK_OF(X509) *certs, X509_STORE *store, X509 **signer_out);

/* TS_RESP_verify_token. The library's context keeps its store and certificates out of reach, so
 * the caller passes again what it gave the context with TS_VERIFY_CTX_set_store and
 * TS_VERIFY_CTX_set_certs (or null). The signature and signer-name checks run here, the others
 * (version, policy, imprint, data, nonce) in the library; TS_VFY_TSA_NAME cannot be honoured
 * and fails. 1 verified, 0 not. */
int gm_ts_resp_verify_token(TS_VERIFY_CTX *ctx, PKCS7 *token, X509_STORE *store, STACK_OF(X509) *certs);

#ifdef __cplusplus
}
#endif

#endif
