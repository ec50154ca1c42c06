#ifndef TIMESTAMPOPENSSL_H
#define TIMESTAMPOPENSSL_H

#include <openssl/ts.h>
#include <openssl/x509_vfy.h>

// RFC 3161 timestamps checked against what they stamp. Inputs are pairs of a pointer and a
// length as in CertificateOpenssl.h.
namespace TIMESTAMP {

// 1 when the timestamp verifies, 0 otherwise (the reason stays in the crypto library's error
// queue). What is checked depends on what is given, first match wins:
//   data (memory or file): signature, version, the imprint recomputed from the data, signer;
//   a digest (memory): signature, version, imprint equal to the digest, signer;
//   a DER request: signature plus what the request asks for (version, imprint, its policy and
//   nonce when it has them, signer);
//   nothing: signature, version, signer.
// The signature check includes the signer's chain against the trusted certificates. Without
// them (null pointer) the signer chain carried by the token is trusted as it stands: that shows
// the token is intact, not who issued it. The verification parameters, when given, go to the
// certificate store (partial chains, for example).
//
// The token comes as DER, either a whole response (its status must be granted, 0) or a bare
// token, standard or GM-typed (gm-pkcs7-signedData) and signed by RSA, EC or SM2 keys ...
int CheckTimestamp(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                   int digestLen, const unsigned char *token, int tokenLen, const char *trusted, int trustedLen,
                   X509_VERIFY_PARAM *param);
// ... or decoded: a response, or a token, which wins when both are given.
int CheckTimestamp(const char *data, int dataLen, const char *request, int requestLen, const unsigned char *digest,
                   int digestLen, TS_RESP *response, PKCS7 *token, const char *trusted, int trustedLen,
                   X509_VERIFY_PARAM *param);

// The certificate store's verification callback: the verdict as it comes.
int verify_cb(int ok, X509_STORE_CTX *ctx);

} // namespace TIMESTAMP

#endif
