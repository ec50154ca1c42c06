/*
 * Builds PKCS#10 certificate requests with OpenSSL and writes them, with a freshly made key, as
 * PEM or DER. MakeReq chooses the digest, has mkReq make the key pair and the signed request, then
 * encodes each into a memory BIO of its own and copies it to the caller's buffers. mkReq relies on
 * AddName to sort the caller's linked entries into subject attributes and extensions. Lookups that
 * are expected to miss run between error marks, so that a miss leaves nothing in OpenSSL's error
 * queue.
 */
#include "CertificateRequest.h"

#include "CertificateIo.h"
#include "CertificateOpenssl.h"
#include "OpensslPtr.h"
#include "common/base.h"
#include "gm_x509.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

namespace CERTIFICATE {

namespace {

const int minimumKeyParameter = 384;
// Counts bytes, not characters. A longer UTF-8 value is shortened to the start of a character, not
// refused.
const std::size_t maxAttributeBytes = 1023;

// An unknown number gives null, which stops MakeReq before a key is made. The digests are static
// objects of the library and are not freed.
const EVP_MD *hashDigest(int hash)
{
    switch (hash) {
    case HASH_SHA1:
        return EVP_sha1();
    case HASH_SHA256:
        return EVP_sha256();
    case HASH_SHA384:
        return EVP_sha384();
    case HASH_SHA512:
        return EVP_sha512();
    case HASH_SM3:
        return EVP_sm3();
    default:
        return nullptr;
    }
}

// A dotted OID names its object, which is registered the first time it is seen.
int objectNumber(const char *name)
{
    // A miss is normal here, so the errors the lookups queue are dropped again.
    ERR_set_mark();
    int nid = NID_undef;
    // OBJ_create uses the dotted text as both short and long name, and the registration lasts for
    // the process, so the next OBJ_txt2nid finds the same number. A text that is no valid OID
    // stays NID_undef, and AddName skips its entry.
    if (std::strchr(name, '.')) {
        nid = OBJ_txt2nid(name);
        if (nid == NID_undef)
            nid = OBJ_create(name, name, name);
    } else {
        // Short names go first: "CN" is found at once, "commonName" by the second lookup.
        nid = OBJ_sn2nid(name);
        if (nid == NID_undef)
            nid = OBJ_ln2nid(name);
    }
    ERR_pop_to_mark();
    return nid;
}

// Parses the value as OpenSSL configuration text. False is an ordinary answer: a number with no
// extension syntax, such as that of CN, fails here, and that is how AddName learns to use it as a
// subject attribute.
bool addExtension(STACK_OF(X509_EXTENSION) *extensions, int nid, const char *value)
{
    const std::string text = base::AnsiToUtf8(value);
    // The context names no issuer, subject or configuration, so a value must be complete in
    // itself.
    X509V3_CTX context;
    std::memset(&context, 0, sizeof(context));
    X509V3_set_ctx(&context, nullptr, nullptr, nullptr, nullptr, 0);
    ERR_set_mark();
    X509_EXTENSION *extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, text.c_str());
    if (!extension) {
        ERR_pop_to_mark();
        return false;
    }
    ERR_clear_last_mark();
    // The list owns the extension only after a successful push; until then it has to be freed
    // here.
    if (!sk_X509_EXTENSION_push(extensions, extension)) {
        X509_EXTENSION_free(extension);
        return false;
    }
    return true;
}

bool addAttribute(X509_NAME *name, int nid, const char *value)
{
    const std::string text(value);
    int type = V_ASN1_UTF8STRING;
    // The cut applies to UTF8String values. Country and e-mail get their own ASCII string types
    // and keep their full length.
    std::size_t length = request::utf8Prefix(text, maxAttributeBytes);
    if (nid == NID_pkcs9_emailAddress || nid == NID_countryName) {
        type = nid == NID_countryName ? V_ASN1_PRINTABLESTRING : V_ASN1_IA5STRING;
        length = text.size();
    }
    // Position -1 appends the attribute and set 0 puts it in an RDN of its own, so the subject
    // keeps the order of the entries.
    return X509_NAME_add_entry_by_NID(name, nid, type, reinterpret_cast<const unsigned char *>(text.data()),
                                      int(length), -1, 0)
           == 1;
}

// Made the ordinary way: while a token engine is registered, the token generates the pair.
EvpPkeyPtr generateEcKey(int curve)
{
    EC_KEY *ec = EC_KEY_new_by_curve_name(curve);
    EvpPkeyPtr key(EVP_PKEY_new());
    // The assignment comes last because it hands ec over to the key. Whichever step fails, ec
    // still belongs to this function and is freed here, a null one included.
    if (!ec || !key || EC_KEY_generate_key(ec) != 1 || !EVP_PKEY_assign_EC_KEY(key.get(), ec)) {
        EC_KEY_free(ec);
        return EvpPkeyPtr();
    }
    return key;
}

// Makes a pair with the public exponent 65537. As with the EC key, rsa changes owner in the last
// step of the condition, so the failure path may free it.
EvpPkeyPtr generateRsaKey(int bits)
{
    RSA *rsa = RSA_new();
    BignumPtr exponent(BN_new());
    EvpPkeyPtr key(EVP_PKEY_new());
    if (!rsa || !exponent || !key || !BN_set_word(exponent.get(), RSA_F4)
        || RSA_generate_key_ex(rsa, bits, exponent.get(), nullptr) != 1 || !EVP_PKEY_assign_RSA(key.get(), rsa)) {
        RSA_free(rsa);
        return EvpPkeyPtr();
    }
    return key;
}

EvpPkeyPtr generateKey(int parameter)
{
    parameter = std::max(parameter, minimumKeyParameter);
    // OBJ_nid2obj queues an error for a number without an object, which is the ordinary way to an
    // RSA size, so that error is removed.
    ERR_set_mark();
    const bool curve = OBJ_nid2obj(parameter) != nullptr;
    ERR_pop_to_mark();
    return curve ? generateEcKey(parameter) : generateRsaKey(parameter);
}

// Mixes the user's seed file into the random generator. The file is optional, so a missing one
// leaves no error and the result is not looked at: OpenSSL also seeds itself from the system.
void seedRandom()
{
    char file[256];
    ERR_set_mark();
    if (RAND_file_name(file, sizeof(file)))
        RAND_load_file(file, -1);
    ERR_pop_to_mark();
}

bool writeRequest(BIO *bio, X509_REQ *req, int format)
{
    if (format == FORMAT_PEM)
        return PEM_write_bio_X509_REQ(bio, req) == 1;
    if (format == FORMAT_DER)
        return i2d_X509_REQ_bio(bio, req) == 1;
    return false;
}

// keyForm is read only when there is no password; with one, ConvertKeyToBuff decides the encoding.
// A failure there puts its text into error, to which MakeReq then appends its own.
bool writeDerKey(BIO *bio, EVP_PKEY *key, int keyForm, const char *password, std::string *error)
{
    if (!io::hasPassword(password)) {
        return keyForm == KEY_FORM_TRADITIONAL
                   ? i2d_PrivateKey_bio(bio, key) == 1
                   : i2d_PKCS8PrivateKey_bio(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    }
    char *buffer = nullptr;
    int length = 0;
    if (!ConvertKeyToBuff(key, password, FORMAT_DER, &buffer, &length)) {
        *error = "init key or iv fail";
        return false;
    }
    const bool written = BIO_write(bio, buffer, length) == length;
    FreeBuff(buffer, length);
    return written;
}

bool writeKey(BIO *bio, EVP_PKEY *key, int format, int keyForm, const char *password, std::string *error)
{
    if (format == FORMAT_DER)
        return writeDerKey(bio, key, keyForm, password, error);
    if (format != FORMAT_PEM)
        return false;
    // Without a password the cipher is null and the key is written in the clear. With one, the
    // library gets it through the callback, whose last argument is the password itself.
    const EVP_CIPHER *cipher = io::hasPassword(password) ? EVP_des_ede3_cbc() : nullptr;
    void *passwordArg = const_cast<char *>(password);
    if (keyForm == KEY_FORM_TRADITIONAL)
        return PEM_write_bio_PrivateKey_traditional(bio, key, cipher, nullptr, 0, io::passwordCallback, passwordArg)
               == 1;
    return PEM_write_bio_PKCS8PrivateKey(bio, key, cipher, nullptr, 0, io::passwordCallback, passwordArg) == 1;
}

// Copies a written stream like Bio2Mem; false when nothing was written.
bool copyOut(BIO *bio, bool written, unsigned char *buffer, int *length)
{
    return written && Bio2Mem(bio, buffer, length) >= 0;
}

} // namespace

namespace request {

// Steps back while the first byte left out is a continuation byte (10xxxxxx). The three bytes 61
// C3 A9 with limit 2 start at length 2; byte 2 is A9, so the length becomes 1, and C3 ends the
// loop. A text that fits whole is not examined.
std::size_t utf8Prefix(const std::string &text, std::size_t limit)
{
    std::size_t length = std::min(text.size(), limit);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// The size must be at least 1, because size - 1 would wrap at zero. Bytes behind the terminator
// are left as they were.
void copyText(char *field, std::size_t size, const std::string &text)
{
    const std::size_t length = utf8Prefix(text, size - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

} // namespace request

// Entries without a name or value, or with an unknown name, are skipped and do not fail the
// request. Each other entry is tried as an extension first, if there is a list, and goes into the
// subject when that fails.
bool AddName(X509_NAME *name, STACK_OF(X509_EXTENSION) *extensions, const stuCERTEXT *first)
{
    for (const stuCERTEXT *entry = first; entry; entry = entry->next) {
        if (!entry->name || !entry->value || !*entry->value)
            continue;
        const int nid = objectNumber(entry->name);
        if (nid == NID_undef)
            continue;
        if (extensions && addExtension(extensions, nid, entry->value))
            continue;
        if (!addAttribute(name, nid, entry->value))
            return false;
    }
    return true;
}

// A key passed in through pkey stays the caller's. A generated one is released to the caller after
// everything has succeeded; on failure it is freed here, and req and pkey are left unchanged.
int mkReq(const stuCERTEXT *list, X509_REQ **req, EVP_PKEY **pkey, int keyParam, char *, const EVP_MD *md)
{
    if (!req || !pkey)
        return 0;
    EvpPkeyPtr generated;
    EVP_PKEY *key = *pkey;
    if (!key) {
        generated = generateKey(keyParam);
        key = generated.get();
    }
    X509ReqPtr request(X509_REQ_new());
    STACK_OF(X509_EXTENSION) *extensions = sk_X509_EXTENSION_new_null();
    // The order matters: the signature covers version, key, subject and extensions, so it comes
    // last. An empty extension list is not added, which keeps an empty attribute out of the
    // request.
    const bool ok = key && request && extensions && X509_REQ_set_version(request.get(), 0)
                    && X509_REQ_set_pubkey(request.get(), key)
                    && AddName(X509_REQ_get_subject_name(request.get()), extensions, list)
                    && (sk_X509_EXTENSION_num(extensions) == 0 || X509_REQ_add_extensions(request.get(), extensions))
                    && gm_x509_req_sign(request.get(), key, md) > 0;
    // X509_REQ_add_extensions stores an encoded copy, so the list is freed on success and failure
    // alike.
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    if (!ok)
        return 0;
    *req = request.release();
    if (generated)
        *pkey = generated.release();
    return 1;
}

bool MakeReq(const stuCERTEXT *list, int keyParam, const char *keyPass, unsigned char *req, int *reqLen,
             unsigned char *key, int *keyLen, std::string *error, int format, int keyForm, int hash)
{
    const EVP_MD *md = hashDigest(hash);
    if (!md)
        return false;
    seedRandom();
    X509_REQ *made = nullptr;
    EVP_PKEY *madeKey = nullptr;
    if (!mkReq(list, &made, &madeKey, keyParam, nullptr, md)) {
        *error = "Make CertReq Error";
        return false;
    }
    // From here the smart pointers own both objects, which covers the early returns below.
    X509ReqPtr request(made);
    EvpPkeyPtr pkey(madeKey);
    BioPtr requestBio(BIO_new(BIO_s_mem()));
    if (!requestBio)
        return false;
    if (format != FORMAT_PEM && format != FORMAT_DER)
        return false;
    const bool requestDone = copyOut(requestBio.get(), writeRequest(requestBio.get(), request.get(), format), req, reqLen);
    // A caller that passes no key length wants no key, and that counts as done.
    bool keyDone = !keyLen;
    if (keyLen) {
        BioPtr keyBio(BIO_new(BIO_s_mem()));
        keyDone = keyBio
                  && copyOut(keyBio.get(), writeKey(keyBio.get(), pkey.get(), format, keyForm, keyPass, error), key,
                             keyLen);
    }
    if (requestDone && keyDone)
        return true;
    // Appended, not assigned, so that a reason already set by writeDerKey stays in front.
    error->append("Save Cert or Key File Error");
    return false;
}

} // namespace CERTIFICATE
