/*
 * Asks an OCSP responder whether a certificate is revoked and reduces the answer to a status code.
 * CheckOCSP takes the responder's address from the certificate and sends the request through
 * process_responder, which sets up the connection and an optional TLS layer, and query_responder,
 * which connects and drives the HTTP exchange. The answer must pass the response status and then
 * the signature before its entry is read. Failures on the way collapse into one code, with some
 * reasons printed to the thread's bio_err.
 */
#include "OcspOpenssl.h"

#include "ErrorSink.h"
#include "OpensslPtr.h"
#include "gm_ocsp.h"
#include "x509_cert_model.h"

#include <openssl/http.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <poll.h>
#include <strings.h>

namespace OCSP {

thread_local BIO *bio_err = nullptr;

namespace {

const int responderTimeout = 5;
const long validityLeeway = 300;
const int failed = 74;
const int revoked = 23;

using HttpContextPtr = std::unique_ptr<OSSL_HTTP_REQ_CTX, OpensslFree<OSSL_HTTP_REQ_CTX_free>>;
using SslContextPtr = std::unique_ptr<SSL_CTX, OpensslFree<SSL_CTX_free>>;
using StringsPtr = std::unique_ptr<STACK_OF(OPENSSL_STRING), OpensslFree<X509_email_free>>;

// The URL parser allocates the strings, so the object frees them; a copy would free them twice.
struct Address
{
    int tls = 0;
    char *host = nullptr;
    char *port = nullptr;
    char *path = nullptr;
    Address() = default;
    Address(const Address &) = delete;
    Address &operator=(const Address &) = delete;
    ~Address()
    {
        OPENSSL_free(host);
        OPENSSL_free(port);
        OPENSSL_free(path);
    }
};

// A monotonic clock, so that changes to the system time neither stretch nor cut a deadline.
int64_t monotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The time-out of one wait in milliseconds: timeout seconds, cut to what the deadline leaves.
int waitMs(int timeout, int64_t deadline)
{
    // With a timeout of 5 and 1200 ms left, the wait is 1200. A deadline already passed gives 0
    // and not a negative number, which would make poll block without limit.
    int64_t ms = int64_t(timeout) * 1000;
    if (deadline > 0) {
        const int64_t left = deadline - monotonicMs();
        ms = left < ms ? left : ms;
    }
    return ms > 0 ? int(ms) : 0;
}

// 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, bool writing, int timeout, int64_t deadline)
{
    pollfd entry {};
    entry.fd = fd;
    entry.events = writing ? POLLOUT : POLLIN;
    int ready;
    do {
        // The time-out is worked out anew after each signal, so with a deadline set, interruptions
        // cannot extend the wait beyond it.
        ready = poll(&entry, 1, waitMs(timeout, deadline));
    } while (ready < 0 && errno == EINTR);
    return ready;
}

OSSL_HTTP_REQ_CTX *prepared(BIO *connection, const char *host, const char *path, STACK_OF(CONF_VALUE) *headers,
                            OCSP_REQUEST *req)
{
    // The request is left out here (null), so that headers can be added first and the body last.
    HttpContextPtr context(OCSP_sendreq_new(connection, path, nullptr, -1));
    if (!context)
        return nullptr;
    bool hostGiven = false;
    for (int i = 0; i < sk_CONF_VALUE_num(headers); ++i) {
        const CONF_VALUE *header = sk_CONF_VALUE_value(headers, i);
        // Header names compare without case, so a caller's "HOST" also suppresses the default one.
        hostGiven = hostGiven || strcasecmp(header->name, "host") == 0;
        if (!OSSL_HTTP_REQ_CTX_add1_header(context.get(), header->name, header->value))
            return nullptr;
    }
    if ((!hostGiven && !OSSL_HTTP_REQ_CTX_add1_header(context.get(), "Host", host)) || !OCSP_REQ_CTX_set1_req(context.get(), req))
        return nullptr;
    return context.release();
}

// Repeats the library's non-blocking step for as long as it answers -1. With timeout -1 the stream
// itself blocks, so the step is simply called again; otherwise the stream's retry flag chooses the
// direction to wait for, since under TLS a read can need a writable socket and the reverse.
// Leaving the loop early returns null.
OCSP_RESPONSE *exchange(OSSL_HTTP_REQ_CTX *context, BIO *connection, int fd, int timeout, int64_t deadline)
{
    OCSP_RESPONSE *response = nullptr;
    while (OCSP_sendreq_nbio(&response, context) == -1) {
        if (timeout == -1)
            continue;
        bool writing;
        if (BIO_should_read(connection)) {
            writing = false;
        } else if (BIO_should_write(connection)) {
            writing = true;
        } else {
            ErrorSink::Print(bio_err, "Unexpected retry condition\n");
            break;
        }
        const int ready = waitFor(fd, writing, timeout, deadline);
        if (ready == 0) {
            ErrorSink::Print(bio_err, "Timeout on request\n");
            break;
        }
        if (ready < 0) {
            ErrorSink::Print(bio_err, "Select error\n");
            break;
        }
    }
    return response;
}

SSL_CTX *tlsContext()
{
    SslContextPtr context(SSL_CTX_new(TLS_client_method()));
    if (!context || !SSL_CTX_set_default_verify_paths(context.get()))
        return nullptr;
    SSL_CTX_set_mode(context.get(), SSL_MODE_AUTO_RETRY);
    // A client context does not check the server's certificate by default; without this line the
    // host name check would not stop a connection.
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    return context.release();
}

// A TLS layer that checks the server's certificate against the host name (or address).
BIO *tlsLayer(SSL_CTX *context, const char *host)
{
    BioPtr layer(BIO_new_ssl(context, 1));
    SSL *ssl = nullptr;
    // The host name is set twice: once to tell the server which site is meant (SNI), once as the
    // name its certificate must match.
    if (!layer || BIO_get_ssl(layer.get(), &ssl) <= 0 || !ssl || !SSL_set_tlsext_host_name(ssl, host)
        || !SSL_set1_host(ssl, host))
        return nullptr;
    return layer.release();
}

bool parseResponder(const char *url, Address *address)
{
    return OSSL_HTTP_parse_url(url, &address->tls, nullptr, &address->host, &address->port, nullptr, &address->path,
                               nullptr, nullptr)
        == 1;
}

// The issuer is the trust anchor, also when it is an intermediate; a response it signed itself
// needs no further chain.
bool verifiedBy(OCSP_BASICRESP *basic, X509 *issuer)
{
    // Without the partial-chain flag, verification would demand a chain up to a self-signed root.
    // The stack frees its elements, so it takes a reference of its own and the caller's issuer
    // stays valid.
    X509StorePtr store(X509_STORE_new());
    X509StackPtr certs(sk_X509_new_null());
    return store && certs && X509_STORE_add_cert(store.get(), issuer)
        && X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN)
        && X509_add_cert(certs.get(), issuer, X509_ADD_FLAG_UP_REF)
        && gm_ocsp_basic_verify(basic, certs.get(), store.get(), OCSP_TRUSTOTHER) > 0;
}

// The three times point into the response and are not freed here. A revocation at 1000 gives 23
// for check times 1000 and 1500, but 0 for 900.
int statusOf(OCSP_BASICRESP *basic, OCSP_CERTID *id, int64_t checkTime)
{
    int status = V_OCSP_CERTSTATUS_UNKNOWN;
    int reason = 0;
    ASN1_GENERALIZEDTIME *revokedAt = nullptr;
    ASN1_GENERALIZEDTIME *thisUpdate = nullptr;
    ASN1_GENERALIZEDTIME *nextUpdate = nullptr;
    // The last argument, -1, sets no maximum age for thisUpdate.
    if (!OCSP_resp_find_status(basic, id, &status, &reason, &revokedAt, &thisUpdate, &nextUpdate)
        || !OCSP_check_validity(thisUpdate, nextUpdate, validityLeeway, -1))
        return failed;
    if (status == V_OCSP_CERTSTATUS_GOOD)
        return 0;
    if (status != V_OCSP_CERTSTATUS_REVOKED)
        return failed;
    const int64_t when = checkTime != 0 ? checkTime : int64_t(std::time(nullptr));
    return x509_cert_model::ASN1_TIME_get(revokedAt, nullptr) <= when ? revoked : 0;
}

OCSP_RESPONSE *ask(const Address &address, OCSP_CERTID *id)
{
    OcspRequestPtr request(OCSP_REQUEST_new());
    // A request takes ownership of the ID added to it, and CheckOCSP still needs its own to find
    // the matching entry, so a duplicate goes in. When adding fails, the duplicate still belongs
    // to this function.
    OCSP_CERTID *asked = OCSP_CERTID_dup(id);
    if (!request || !asked || !OCSP_request_add0_id(request.get(), asked)) {
        OCSP_CERTID_free(asked);
        return nullptr;
    }
    return process_responder(request.get(), address.host, address.path, address.port, address.tls, nullptr,
                             responderTimeout);
}

} // namespace

int CheckOCSP(X509 *cert, X509 *issuer, int64_t checkTime)
{
    StringsPtr responders(cert ? X509_get1_ocsp(cert) : nullptr);
    // The count of a null list is -1, so this also covers a null certificate and one that names no
    // responder.
    if (!issuer || sk_OPENSSL_STRING_num(responders.get()) <= 0)
        return failed;
    Address address;
    if (!parseResponder(sk_OPENSSL_STRING_value(responders.get(), 0), &address)) {
        ErrorSink::Print(bio_err, "cert_status: can't parse AIA URL\n");
        return failed;
    }
    OcspCertIdPtr id(OCSP_cert_to_id(nullptr, cert, issuer));
    OcspResponsePtr response(id ? ask(address, id.get()) : nullptr);
    if (!response || OCSP_response_status(response.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        return failed;
    OcspBasicPtr basic(OCSP_response_get1_basic(response.get()));
    if (!basic || !verifiedBy(basic.get(), issuer))
        return failed;
    return statusOf(basic.get(), id.get(), checkTime);
}

OCSP_RESPONSE *process_responder(OCSP_REQUEST *req, const char *host, const char *path, const char *port,
                                 int useTls, STACK_OF(CONF_VALUE) *headers, int timeout, int64_t deadline)
{
    BIO *connection = BIO_new_connect(host);
    if (!connection) {
        ErrorSink::Print(bio_err, "Error creating connect BIO\n");
        return nullptr;
    }
    if (port)
        BIO_set_conn_port(connection, port);
    SslContextPtr context;
    if (useTls == 1) {
        context.reset(tlsContext());
        BIO *layer = context ? tlsLayer(context.get(), host) : nullptr;
        if (!layer) {
            ErrorSink::Print(bio_err, "Error creating SSL context.\n");
            BIO_free_all(connection);
            return nullptr;
        }
        // The TLS layer goes on top, so that reads and writes pass through it and freeing the
        // stream releases both layers.
        connection = BIO_push(layer, connection);
    }
    BioPtr stream(connection);
    return query_responder(stream.get(), host, path, headers, req, timeout, deadline);
}

OCSP_RESPONSE *query_responder(BIO *connection, const char *host, const char *path,
                               STACK_OF(CONF_VALUE) *headers, OCSP_REQUEST *req, int timeout, int64_t deadline)
{
    const bool waits = timeout != -1;
    // Has to come before connecting, or the connect itself could block past the time-out.
    if (waits)
        BIO_set_nbio(connection, 1);
    const int connected = BIO_do_connect(connection);
    if (connected <= 0 && (!waits || !BIO_should_retry(connection))) {
        ErrorSink::Print(bio_err, "Error connecting BIO\n");
        return nullptr;
    }
    int fd = -1;
    if (BIO_get_fd(connection, &fd) < 0) {
        ErrorSink::Print(bio_err, "Can't get connection fd\n");
        return nullptr;
    }
    // Only a wait that ran out ends the call here. The connection need not be complete: the stream
    // carries on with it, and with the TLS handshake, during the exchange, where a refused
    // connection then shows up.
    if (waits && connected <= 0 && waitFor(fd, true, timeout, deadline) == 0) {
        ErrorSink::Print(bio_err, "Timeout on connect\n");
        return nullptr;
    }
    HttpContextPtr context(prepared(connection, host, path, headers, req));
    return context ? exchange(context.get(), connection, fd, timeout, deadline) : nullptr;
}

void GetErrMsg(char *buffer)
{
    if (!buffer)
        return;
    buffer[0] = '\0';
    if (!bio_err)
        return;
    // Takes at most 63 bytes, which leaves room for the terminator; a read that fails or finds
    // nothing leaves an empty text.
    const int read = BIO_read(bio_err, buffer, int(errMsgSize - 1));
    buffer[read > 0 ? read : 0] = '\0';
}

} // namespace OCSP
