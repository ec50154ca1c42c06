/*
 * Reads certificate requests for display and tidies pasted ones. ParseReqInfo decodes a request,
 * verifies its signature with the request's own key and then fills a stuREQBASE with texts cut to
 * the size of their fields. PreProcessCsr works on text alone: it finds the armour lines, measures
 * the body between them and puts the three together again with CR LF. The two do not call each
 * other.
 */
#include "CertificateRequest.h"

#include "CertificateOpenssl.h"
#include "OpensslPtr.h"
#include "gm_sm2.h"
#include "gm_x509.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstring>

namespace CERTIFICATE {

using request::copyText;

namespace {

// Bytes a body must have after trimming; PreProcessCsr returns an empty text for a shorter one.
const std::size_t minimumBody = 100;
// lineBreaks judges the style of the line ends by the start of the body, bytes 1 to 255.
const std::size_t lineEndWindow = 256;
const char crlf[] = "\r\n";

// Tries PEM, then DER. The first attempt consumes the stream, so it is rewound in between. The
// mark drops the errors of both attempts; a null result is the sign of failure.
X509_REQ *readRequest(const char *data, int length)
{
    BioPtr bio(Mem2Bio(data, length));
    if (!bio)
        return nullptr;
    ERR_set_mark();
    X509_REQ *req = PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr);
    if (!req) {
        BIO_reset(bio.get());
        req = d2i_X509_REQ_bio(bio.get(), nullptr);
    }
    ERR_pop_to_mark();
    return req;
}

// SM2 is asked for before EC, so that a key answering to both is named SM2.
int describeKey(EVP_PKEY *key, stuREQBASE &base)
{
    const char *type = "";
    if (EVP_PKEY_is_a(key, "RSA"))
        type = "RSA";
    else if (EVP_PKEY_is_a(key, "DSA"))
        type = "DSA";
    else if (gm_pkey_is_sm2(key))
        type = "SM2";
    else if (EVP_PKEY_is_a(key, "EC"))
        type = "ECDSA";
    copyText(base.keyType, sizeof(base.keyType), type);
    // An unknown key type is not a failure: keyType becomes empty, keyBits keeps the caller's
    // value, and ParseReqInfo goes on.
    if (!*type)
        return 0;
    const int bits = EVP_PKEY_get_bits(key);
    if (bits <= 0)
        return -3;
    // A DSA key measured at 1023 bits is shown as 1024. An RSA key of 1023 bits stays 1023.
    base.keyBits = std::strcmp(type, "DSA") == 0 && bits == 1023 ? 1024 : bits;
    return 0;
}

// Gives the short name, such as "CN", or the dotted OID for an object the library has no number
// for.
std::string objectName(const ASN1_OBJECT *object)
{
    const int nid = OBJ_obj2nid(object);
    if (nid != NID_undef)
        return OBJ_nid2sn(nid);
    char dotted[128];
    const int length = OBJ_obj2txt(dotted, sizeof(dotted), object, 1);
    // OBJ_obj2txt returns the length the full text needs, even when it did not fit. A result of
    // 150 is therefore held to the 127 characters the buffer contains.
    return length > 0 ? std::string(dotted, std::min<std::size_t>(std::size_t(length), sizeof(dotted) - 1))
                      : std::string();
}

// UTF8String bytes are taken as they stand; other string types are converted. A failed conversion
// gives an empty text, and the pointer freed below is then still null.
std::string entryValue(const ASN1_STRING *value)
{
    if (ASN1_STRING_type(value) == V_ASN1_UTF8STRING)
        return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)),
                           std::size_t(ASN1_STRING_length(value)));
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    const std::string text = length > 0 ? std::string(reinterpret_cast<char *>(utf8), std::size_t(length))
                                        : std::string();
    OPENSSL_free(utf8);
    return text;
}

// Lists the attributes in encoded order, each closed by a blank and the separator. CN "a" and O
// "b" with ";" give "CN=a ;O=b ;". The separator must not be null.
std::string subjectText(const X509_NAME *subject, const char *separator)
{
    std::string text;
    for (int i = 0; i < X509_NAME_entry_count(subject); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(subject, i);
        text += objectName(X509_NAME_ENTRY_get_object(entry)) + "=" + entryValue(X509_NAME_ENTRY_get_data(entry))
                + " " + separator;
    }
    return text;
}

// The text names (e-mail, DNS, URI) of the request's subjectAltName, decoded by the library.
std::string altNameText(const X509_REQ *req, const char *separator)
{
    // A value that does not decode is left out, and so are the library's complaints about it.
    ERR_set_mark();
    STACK_OF(X509_EXTENSION) *extensions = X509_REQ_get_extensions(const_cast<X509_REQ *>(req));
    GENERAL_NAMES *names = static_cast<GENERAL_NAMES *>(
        X509V3_get_d2i(extensions, NID_subject_alt_name, nullptr, nullptr));
    // The decoded names hold their own data, so the extension list can go before they are read.
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    ERR_pop_to_mark();
    if (!names)
        return std::string();
    // The label is written as soon as the extension decodes, so one with only IP addresses gives
    // "subjectAltName=" and the separator.
    std::string text = std::string(OBJ_nid2sn(NID_subject_alt_name)) + "=";
    bool first = true;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (name->type != GEN_EMAIL && name->type != GEN_DNS && name->type != GEN_URI)
            continue;
        // The three accepted types share the IA5 string member of the union, so one access serves
        // them all.
        const char *data = reinterpret_cast<const char *>(ASN1_STRING_get0_data(name->d.ia5));
        const std::size_t length = std::size_t(ASN1_STRING_length(name->d.ia5));
        text += (first ? "" : ",") + std::string(data, strnlen(data, length));
        first = false;
    }
    GENERAL_NAMES_free(names);
    return text + separator;
}

// Writes the long name of the signature algorithm, such as "sha256WithRSAEncryption", or its
// dotted OID, cut to 29 bytes.
int writeAlgorithm(const X509_REQ *req, stuREQBASE &base)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return -4;
    const X509_ALGOR *algorithm = nullptr;
    X509_REQ_get0_signature(req, nullptr, &algorithm);
    const ASN1_OBJECT *object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    i2a_ASN1_OBJECT(bio.get(), object);
    char *data = nullptr;
    // The pointer refers to the BIO's own memory, so the text is copied while the BIO still
    // exists.
    const long length = BIO_get_mem_data(bio.get(), &data);
    copyText(base.sigAlg, sizeof(base.sigAlg), std::string(data, std::size_t(std::max(length, 0L))));
    return 0;
}

// A match in the text. An empty line means no match; at is then 0, which is also a valid position,
// so test the line.
struct Armour
{
    std::size_t at = 0;
    std::string line;
};

// The first "-----<word>...-----" on one line, as the ECMAScript expression "-----<word>.*-----"
// matches it (greedy, "." stopping at line breaks), found without a regex engine's recursion.
Armour armourLine(const std::string &text, const char *word)
{
    const std::string start = std::string("-----") + word;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        // npos is the largest value, so the minimum is the nearer line break, and npos remains
        // when neither follows.
        const std::size_t lineEnd = std::min(text.find('\n', at), text.find('\r', at));
        const std::size_t from = at + start.size();
        const std::string rest = text.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from);
        // The last dashes on the line count. For "-----BEGIN CERTIFICATE REQUEST-----" the start
        // has 10 bytes and the dashes are at 20 of the rest, so 10 + 20 + 5 = 35 bytes are taken.
        const std::size_t dashes = rest.rfind("-----");
        if (dashes != std::string::npos)
            return {at, text.substr(at, start.size() + dashes + 5)};
    }
    return Armour();
}

// A text of nothing but these characters gives an empty one; otherwise the second search has a
// match too.
std::string trimmed(const std::string &text, const char *characters)
{
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// The search resumes behind the inserted text. Turning CR into CR LF would otherwise find the new
// CR again and not end.
std::string replaced(std::string text, char from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, 1, to);
    return text;
}

// A body pasted on one line gets its line breaks back: at its CRs, else at its blanks.
std::string lineBreaks(const std::string &body)
{
    // The body must not be empty, since substr throws for a start beyond the end; the minimum
    // length in PreProcessCsr ensures that.
    const std::string window = body.substr(1, lineEndWindow - 1);
    if (window.find(crlf) != std::string::npos)
        return body;
    // Line feeds become blanks first, so that the CRs alone mark the line ends.
    if (window.find('\r') != std::string::npos)
        return replaced(trimmed(replaced(body, '\n', " "), " \t\r\n"), '\r', crlf);
    if (window.find(' ') != std::string::npos)
        return replaced(trimmed(replaced(replaced(body, '\r', " "), '\n', " "), " \t\r\n"), ' ', crlf);
    return body;
}

} // namespace

// Fills base step by step, so a failure leaves the earlier fields written: after -2 that is the
// version alone.
int ParseReqInfo(const char *data, int length, stuREQBASE &base, const char *separator)
{
    X509ReqPtr req(readRequest(data, length));
    if (!req)
        return -1;
    base.version = X509_REQ_get_version(req.get());
    EVP_PKEY *key = X509_REQ_get0_pubkey(req.get());
    if (!key)
        return -1;
    // The request is signed with the key it carries, so this shows that the requester held the
    // private key.
    if (gm_x509_req_verify(req.get(), key) != 1)
        return -2;
    const int described = describeKey(key, base);
    if (described != 0)
        return described;
    const X509_NAME *subject = X509_REQ_get_subject_name(req.get());
    if (!subject)
        return -3;
    // Both texts share one field of 1024 bytes. The alternative names come last and are the first
    // to be cut.
    copyText(base.subject, sizeof(base.subject), subjectText(subject, separator) + altNameText(req.get(), separator));
    return writeAlgorithm(req.get(), base);
}

std::string PreProcessCsr(const std::string &text)
{
    const Armour header = armourLine(text, "BEGIN");
    const Armour footer = header.line.empty() ? Armour() : armourLine(text, "END");
    // Skips one character after the header. A 35-byte header at 0 puts the start at 36; the LF of
    // a CR LF pair is trimmed below.
    const std::size_t start = header.at + header.line.size() + 1;
    if (start > text.size())
        return std::string();
    // Without a footer behind the start, the body runs to the end of the text.
    const std::size_t end = !footer.line.empty() && footer.at > start ? footer.at : text.size();
    // Measured without the breaks around it: a paste of line breaks alone is no body.
    const std::string body = trimmed(text.substr(start, end - start), "\r\n ");
    if (body.size() < minimumBody)
        return std::string();
    return header.line + crlf + lineBreaks(body) + crlf + footer.line;
}

} // namespace CERTIFICATE
