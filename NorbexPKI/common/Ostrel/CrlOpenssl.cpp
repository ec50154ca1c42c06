/*
 * Loads, checks and downloads CRLs and opens the streams they are read from. CheckCRL decodes a
 * list and tests its dates and one serial number. GetCrl follows the distribution points of a
 * certificate, downloads over HTTP or HTTPS and hands the result out as DER. load_cert_crl_http
 * instead uses OpenSSL's own client, for plain HTTP. The loader and stream functions report
 * failures to the shared bio_err, while CheckCRL and GetCrl answer with numbers.
 */
#include "CrlOpenssl.h"

#include "CertificateIo.h"
#include "CertificateOpenssl.h"
#include "ErrorSink.h"
#include "OpensslPtr.h"
#include "common/CCommunicator.h"
#include "x509_cert_model.h"

#include <openssl/http.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <strings.h>

namespace CRL {

// Shared by the functions here that print messages. It starts as null and is neither opened nor
// freed in this code.
BIO *bio_err = nullptr;

namespace {

// Goes to the communicator and to OpenSSL's HTTP loaders, which take it in seconds.
const int downloadTimeout = 30;

using DistPointsPtr = std::unique_ptr<CRL_DIST_POINTS, OpensslFree<CRL_DIST_POINTS_free>>;

int64_t seconds(const ASN1_TIME *time)
{
    return x509_cert_model::ASN1_TIME_get(time, nullptr);
}

// Compares lengths and bytes, so the serial must be in the form OpenSSL stores: big-endian,
// without the leading zero byte of DER. Serial 128 is stored as 80; passed as 00 80 it has length
// 2 and does not match.
bool listed(X509_CRL *crl, const unsigned char *serial, int serialLen)
{
    STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_REVOKED(crl);
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
        const ASN1_INTEGER *number = X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(revoked, i));
        if (ASN1_STRING_length(number) == serialLen && std::memcmp(ASN1_STRING_get0_data(number), serial, std::size_t(serialLen)) == 0)
            return true;
    }
    return false;
}

bool startsWithoutCase(const std::string &text, const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    return text.size() > length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// A distribution point's address: the last http or https URI of its full name. Other names,
// and names relative to the CRL issuer, are never opened.
std::string pointUrl(const DIST_POINT *point)
{
    if (!point->distpoint || point->distpoint->type != 0)
        return std::string();
    const GENERAL_NAMES *names = point->distpoint->name.fullname;
    // Runs backwards, so the first match is the last usable URI.
    for (int i = sk_GENERAL_NAME_num(names) - 1; i >= 0; --i) {
        const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
        if (name->type != GEN_URI)
            continue;
        const ASN1_IA5STRING *uri = name->d.uniformResourceIdentifier;
        const std::string url(reinterpret_cast<const char *>(ASN1_STRING_get0_data(uri)), std::size_t(ASN1_STRING_length(uri)));
        // An address with a zero byte is passed over, because download hands it on as a C string,
        // which would end there.
        if (url.find('\0') == std::string::npos && (startsWithoutCase(url, "http://") || startsWithoutCase(url, "https://")))
            return url;
    }
    return std::string();
}

// An empty text stands for a failed transfer as well as for an empty answer; GetCrl treats both as
// a reason to try the next point.
std::string download(const std::string &url)
{
    CCommunicator communicator("");
    unsigned char *body = nullptr;
    int length = 0;
    if (!communicator.SenRecvEx(url.c_str(), nullptr, 0, nullptr, 0, &body, &length, false, nullptr, nullptr, nullptr,
                                downloadTimeout))
        return std::string();
    // The body arrives as a new[] array that now belongs to this function, and it is freed after
    // the copy.
    const std::unique_ptr<unsigned char[]> owned(body);
    return body ? std::string(reinterpret_cast<const char *>(body), std::size_t(length)) : std::string();
}

// Decodes the download and encodes it again, so the caller gets DER even when the server sent PEM.
int deliverCrl(const std::string &body, unsigned char *buffer, int *length)
{
    X509CrlPtr crl(load_crl(body.data(), int(body.size())));
    unsigned char *der = nullptr;
    const int size = crl ? i2d_X509_CRL(crl.get(), &der) : 0;
    if (size <= 0)
        return 1;
    // A null or too small buffer is not an error: nothing is copied, but the needed size is stored
    // and 0 returned. With room for 100 bytes and a CRL of 500, length becomes 500, so the caller
    // must compare it with its own size.
    if (buffer && *length >= size)
        std::memcpy(buffer, der, std::size_t(size));
    *length = size;
    OPENSSL_free(der);
    return 0;
}

// True for an address that parses and does not ask for TLS. The https case prints its own line
// before the general message of load_cert_crl_http.
bool plainHttp(const char *url)
{
    int tls = 0;
    if (!OSSL_HTTP_parse_url(url, &tls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        return false;
    if (tls)
        ErrorSink::Print(bio_err, "https not supported\n");
    return !tls;
}

const char *openedFor(char mode)
{
    return mode == 'r' ? "reading" : mode == 'w' ? "writing" : "appending";
}

// Only the two lowest bits are compared, so higher bits in the format make no difference.
bool isPemFormat(int format)
{
    return (format & 3) == CERTIFICATE::FORMAT_PEM;
}

} // namespace

X509_CRL *load_crl(const char *data, int length)
{
    return CERTIFICATE::io::firstOf<X509_CRL>(data, length, { CERTIFICATE::FORMAT_DER, CERTIFICATE::FORMAT_PEM },
                                              [](BIO *bio, int format) {
                                                  return format == CERTIFICATE::FORMAT_DER
                                                      ? d2i_X509_CRL_bio(bio, nullptr)
                                                      : PEM_read_bio_X509_CRL(bio, nullptr, CERTIFICATE::io::passwordCallback, nullptr);
                                              });
}

// Returns 1 for an unreadable list, 11 for one not yet valid, 12 for an expired one, 23 for a
// listed serial, else 0. The dates come before the serial: an expired list gives 12 even if it
// names the serial, unless the flags switch that check off.
int CheckCRL(const char *crl, int crlLen, const unsigned char *serial, int serialLen, int flags)
{
    X509CrlPtr list(load_crl(crl, crlLen));
    if (!list)
        return 1;
    const int64_t now = int64_t(std::time(nullptr));
    if (!(flags & (IgnoreNotYetValid | IgnoreTimes)) && seconds(X509_CRL_get0_lastUpdate(list.get())) > now)
        return 11;
    const ASN1_TIME *nextUpdate = X509_CRL_get0_nextUpdate(list.get());
    // nextUpdate is optional in a CRL; a list without it does not expire here.
    if (!(flags & (IgnoreExpired | IgnoreTimes)) && nextUpdate && seconds(nextUpdate) < now)
        return 12;
    if (serial && serialLen > 0 && listed(list.get(), serial, serialLen))
        return 23;
    return 0;
}

// When a buffer is given, length must hold its size on entry. The result is 0 for a delivered CRL
// and 1 for everything else, including a certificate without distribution points.
int GetCrl(const char *cert, int certLen, unsigned char *buffer, int *length)
{
    X509Ptr x509(CERTIFICATE::load_cert(cert, certLen, nullptr));
    if (!x509 || !length)
        return 1;
    DistPointsPtr points(
        static_cast<CRL_DIST_POINTS *>(X509_get_ext_d2i(x509.get(), NID_crl_distribution_points, nullptr, nullptr)));
    for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
        const std::string url = pointUrl(sk_DIST_POINT_value(points.get(), i));
        const std::string body = url.empty() ? std::string() : download(url);
        // The first point that answers with data decides. If that data is no CRL the result is 1,
        // and later points are not asked.
        if (!body.empty())
            return deliverCrl(body, buffer, length);
    }
    return 1;
}

int load_cert_crl_http(const char *url, X509 **cert, X509_CRL **crl)
{
    // When both outputs are given the certificate is loaded and crl stays untouched. Missing
    // arguments, an unusable address and a failed download all end in the message below.
    if (url && (cert || crl) && plainHttp(url)) {
        if (cert)
            *cert = X509_load_http(url, nullptr, nullptr, downloadTimeout);
        else
            *crl = X509_CRL_load_http(url, nullptr, nullptr, downloadTimeout);
        if (cert ? *cert != nullptr : *crl != nullptr)
            return 1;
    }
    ErrorSink::Print(bio_err, "Error loading %s from %s\n", cert ? "certificate" : "CRL", url ? url : "");
    ErrorSink::PrintErrors(bio_err);
    return 0;
}

BIO *dup_bio_in(int format)
{
    // BIO_NOCLOSE keeps stdin open when the caller frees the BIO.
    return BIO_new_fp(stdin, BIO_NOCLOSE | (isPemFormat(format) ? BIO_FP_TEXT : 0));
}

BIO *bio_open_default(const char *filename, char mode, int format, int quiet)
{
    // No name, or "-", stands for the standard stream.
    if (!filename || std::strcmp(filename, "-") == 0) {
        BIO *stream = mode == 'r' ? dup_bio_in(format) : nullptr;
        if (!stream && !quiet)
            ErrorSink::Print(bio_err, "Can't open %s, %s\n", mode == 'r' ? "stdin" : "stdout", std::strerror(errno));
        return stream;
    }
    // A mode other than these three aborts the process.
    OPENSSL_assert(mode == 'a' || mode == 'r' || mode == 'w');
    // For PEM the second character ends the string, giving "r"; for other formats it is "rb".
    const char fileMode[] = { mode, isPemFormat(format) ? '\0' : 'b', '\0' };
    BIO *stream = BIO_new_file(filename, fileMode);
    if (quiet) {
        // This empties the thread's whole OpenSSL error queue, including errors from before the
        // call. A quiet caller learns of a failure from the null result.
        ERR_clear_error();
        return stream;
    }
    if (!stream) {
        ErrorSink::Print(bio_err, "Can't open %s for %s, %s\n", filename, openedFor(mode), std::strerror(errno));
        ErrorSink::PrintErrors(bio_err);
    }
    return stream;
}

} // namespace CRL
