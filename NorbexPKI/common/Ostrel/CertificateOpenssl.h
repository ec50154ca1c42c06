#ifndef CERTIFICATEOPENSSL_H
#define CERTIFICATEOPENSSL_H

#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

// Loaders and converters through which the PKI library reads and writes certificates, chains,
// keys, PKCS#7 and PKCS#12.
//
// Inputs are pairs of a pointer and a length: above 0 that many bytes in memory, below 0 a
// NUL-terminated text in memory, 0 a NUL-terminated file path. Passwords are NUL-terminated;
// null and empty both mean none. Every returned object belongs to the caller.
namespace CERTIFICATE {

// Format codes of the readers and writers.
enum Format {
    FORMAT_DER = 1,
    FORMAT_PEM = 3,
    FORMAT_PKCS12 = 5,
    FORMAT_PVK = 6 // PVK for private keys, Microsoft PUBLICKEYBLOB for public keys
};

// Header and footer that turn a bare Base64 body into a PEM block.
struct PemArmour
{
    const char *header;
    const char *footer;
};
// The PEM armours of a PKCS#1 RSA and of a SEC1 EC private key, in the order they are tried.
extern const PemArmour key_struct_imp[2];

BIO *Mem2Bio(const char *data, int length);
// The memory stream's content length (-1 for any other stream); copies what fits when both a
// buffer and a length are given and sets the length to the content length.
int Bio2Mem(BIO *bio, unsigned char *buffer, int *length);

X509 *public_cert(BIO *bio, int format, const char *password);
EVP_PKEY *public_key(BIO *bio, int format);
EVP_PKEY *private_key(BIO *bio, int format, const char *password);

// DER, PEM, then the certificate of the key in a PKCS#12 opened with the password.
X509 *load_cert(const char *data, int length, const char *password);
// DER certificates one after another, else PEM certificates (other blocks skipped), else the
// key's certificate of a PKCS#12. Null when nothing was read.
STACK_OF(X509) *load_cert_chain(const char *data, int length, const char *password);
// DER (password-encrypted form with a password), PEM, PKCS#12, PVK, then bare Base64 text.
EVP_PKEY *load_key(const char *data, int length, const char *password);
// DER SubjectPublicKeyInfo, PEM public key, Microsoft PUBLICKEYBLOB.
EVP_PKEY *load_pub_key(const char *data, int length);
PKCS7 *load_pkcs7(const char *data, int length);

// 1 success; -1 the input cannot be opened (or is null); -2 not a PKCS#12 or a wrong password.
// The outputs are set on success only; the key stays null when the PKCS#12 holds none.
int GetCertKeyFromPfx(const char *data, int length, const char *password, X509 **cert,
                      STACK_OF(X509) **otherCerts, EVP_PKEY **key);

// Writers for FORMAT_DER or FORMAT_PEM. The output is a new zero-terminated array; the length
// excludes the terminating zero. Release it with FreeBuff.
bool ConvertCertToBuff(X509 *cert, int format, char **buffer, int *length);
// DER with a password is the library's own DES-EDE3-CBC form; PEM is PKCS#8, encrypted with
// DES-EDE3-CBC under a password.
bool ConvertKeyToBuff(EVP_PKEY *key, const char *password, int format, char **buffer, int *length);
bool ConvChainToBuff(STACK_OF(X509) *certs, int format, char **buffer, int *length);
// Wipes and releases a writer's array (key bytes must not linger in freed memory).
void FreeBuff(char *buffer, int length);

} // namespace CERTIFICATE

#endif
