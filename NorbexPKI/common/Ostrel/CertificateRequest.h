#ifndef CERTIFICATEREQUEST_H
#define CERTIFICATEREQUEST_H

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <string>

// One name or extension value of a request: a short or long object name ("CN", "emailAddress",
// "subjectAltName") or a dotted OID, and its value; an empty value makes the entry ignored.
struct stuCERTEXT
{
    char *name;
    char *value;
    stuCERTEXT *next;
};

// What ParseReqInfo reads out of a request; the caller zero-fills it.
struct stuREQBASE
{
    int64_t version;
    char subject[1024];
    char keyType[24];
    int64_t keyBits;
    char sigAlg[30];
};

namespace CERTIFICATE {

// Signature hashes of a request.
enum HashAlgType { HASH_SHA1 = 1, HASH_SHA256 = 2, HASH_SHA384 = 3, HASH_SHA512 = 4, HASH_SM3 = 5 };

// Key forms of MakeReq: the traditional form (PKCS#1, SEC1); any other value is PKCS#8.
const int KEY_FORM_TRADITIONAL = 1;

// Adds the entries to the name and, where an entry is an extension value in the library's
// configuration syntax, to the extensions (when a list is given). False when out of memory.
bool AddName(X509_NAME *name, STACK_OF(X509_EXTENSION) *extensions, const stuCERTEXT *first);

// A request signed with the given key, or with a new one of the key parameter (a named curve's
// number, else an RSA size of at least 384 bits), which is then handed out. 1 or 0.
int mkReq(const stuCERTEXT *list, X509_REQ **req, EVP_PKEY **pkey, int keyParam, char *unused, const EVP_MD *md);

// A request with a new key, written as DER (FORMAT_DER) or PEM (FORMAT_PEM) like Bio2Mem; the key
// only when a key length is given, encrypted under a non-empty password. On failure the error
// text says why.
bool MakeReq(const stuCERTEXT *list, int keyParam, const char *keyPass, unsigned char *req, int *reqLen,
             unsigned char *key, int *keyLen, std::string *error, int format, int keyForm, int hash);

// Reads a PEM or DER request (an input pair) and checks its signature. 0, or -1 unreadable,
// -2 signature wrong, -3 key or subject unusable, -4 algorithm name not written.
int ParseReqInfo(const char *data, int length, stuREQBASE &base, const char *separator);

// A pasted request as PEM with CR LF line ends, or an empty text when it is not usable.
std::string PreProcessCsr(const std::string &text);

namespace request {
// The bytes of text that fit in limit without cutting a UTF-8 character.
std::size_t utf8Prefix(const std::string &text, std::size_t limit);
// Copies what fits of the text into a field of size bytes and terminates it.
void copyText(char *field, std::size_t size, const std::string &text);
} // namespace request

} // namespace CERTIFICATE

#endif
