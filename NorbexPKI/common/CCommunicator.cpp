/*
 * Sends one blocking HTTP GET or POST through a libcurl easy handle and returns the reply body in
 * a new array. SenRecvEx sets the transfer, request and trust options in that order, stops at the
 * first that fails, performs the transfer, and hands out the body only after success. The handle
 * is kept between requests while its options are set anew each time. Because every step works on
 * that one handle, an object must not serve two threads at once.
 */
#include "CCommunicator.h"

#include "CurlSingleton.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Replies larger than this are refused: a hostile server must not fill memory.
const size_t kMaxReceived = 64 * 1024 * 1024;
// A redirect loop ends with an error after ten hops.
const long kMaxRedirects = 10;
// Addresses come from certificates: never let them open file://, ldap:// and the like.
const char kProtocols[] = "http,https";

struct SlistFree
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

// curl_easy_setopt is variadic, so the value's type must be exactly what the option expects: long
// for plain numbers, curl_off_t for the _LARGE options.
template <typename T>
bool setOption(CURL *handle, CURLoption option, T value)
{
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool addHeader(HeaderList *list, const char *name, const char *value)
{
    // A missing value means the header is not wanted, which counts as success.
    if (!value || !*value)
        return true;
    curl_slist *grown = curl_slist_append(list->get(), (std::string(name) + value).c_str());
    if (!grown)
        return false;
    // Appending to a non-empty list returns the same head, so the old pointer is released first;
    // reset alone would free the list just grown.
    list->release();
    list->reset(grown);
    return true;
}

template <typename Container>
size_t appendCapped(char *data, size_t size, size_t count, void *target)
{
    if (size != 0 && count > SIZE_MAX / size)
        return CURL_WRITEFUNC_ERROR;
    const size_t bytes = size * count;
    auto *container = static_cast<Container *>(target);
    if (bytes == 0)
        return 0;
    // The chunk is compared with the limit first, so the subtraction cannot wrap. With 60 MiB
    // held, a chunk of 4 MiB still fits and one byte more aborts the transfer.
    if (!data || !container || bytes > kMaxReceived || container->size() > kMaxReceived - bytes)
        return CURL_WRITEFUNC_ERROR;
    container->insert(container->end(), data, data + bytes);
    return bytes;
}

void deliver(const std::vector<unsigned char> &received, unsigned char **response, int *responseLength)
{
    *responseLength = int(received.size());
    // An empty body leaves the response pointer as it was, so callers must look at the length.
    // Otherwise the caller owns the array and frees it with delete[].
    if (received.empty())
        return;
    *response = new unsigned char[received.size()];
    std::memcpy(*response, received.data(), received.size());
}

}

CCommunicator::CCommunicator(const std::string &defaultUrl)
    : url(defaultUrl), handle(nullptr)
{
    CurlSingleton::Instance().Initialise();
    handle = curl_easy_init();
}

CCommunicator::~CCommunicator()
{
    if (handle)
        curl_easy_cleanup(handle);
}

// Returns 1 with the response set, or 0 with the response and its length untouched. A null address
// selects the default one. The times are read even when the transfer failed, so they can be set
// although the answer is 0.
int CCommunicator::SenRecvEx(const char *requestUrl, const unsigned char *body, int bodyLength,
                             const unsigned char *caData, int caLength, unsigned char **response,
                             int *responseLength, bool post, const char *contentType, const char *accept,
                             const char *host, int timeout, double *connectTime, double *firstByteTime,
                             double *totalTime)
{
    if (!handle || !response || !responseLength)
        return 0;
    // Nothing of an earlier request survives: its header list is gone and its options with it.
    curl_easy_reset(handle);
    HeaderList headers;
    if (!addHeader(&headers, "Content-Type: ", contentType) || !addHeader(&headers, "Accept: ", accept)
        || !addHeader(&headers, "Host: ", host))
        return 0;
    std::vector<unsigned char> received;
    std::string headerText;
    const bool ready = setTransfer(requestUrl ? requestUrl : url.c_str(), timeout, &received, &headerText)
        && setRequest(post, body, bodyLength, headers.get()) && setTrust(caData, caLength);
    const bool done = ready && perform();
    if (ready)
        readTimes(connectTime, firstByteTime, totalTime);
    // The handle must not point at the list or the local buffers once they are gone.
    curl_easy_reset(handle);
    if (!done)
        return 0;
    deliver(received, response, responseLength);
    return 1;
}

size_t CCommunicator::WriteHeaderFunction(char *data, size_t size, size_t count, void *target)
{
    return appendCapped<std::string>(data, size, count, target);
}

size_t CCommunicator::WriteStringEx(char *data, size_t size, size_t count, void *target)
{
    return appendCapped<std::vector<unsigned char>>(data, size, count, target);
}

bool CCommunicator::setTransfer(const char *requestUrl, int timeout, void *bodyTarget, void *headerTarget)
{
    // NOSIGNAL keeps libcurl from using signals, which matters in threaded programs. MAXFILESIZE
    // refuses a reply whose announced size is too large; appendCapped also stops one that
    // announces none. A timeout of 0 means no limit.
    return setOption(handle, CURLOPT_NOSIGNAL, 1L) && setOption(handle, CURLOPT_URL, requestUrl)
        && setOption(handle, CURLOPT_PROTOCOLS_STR, kProtocols)
        && setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols)
        && setOption(handle, CURLOPT_FOLLOWLOCATION, 1L) && setOption(handle, CURLOPT_MAXREDIRS, kMaxRedirects)
        && setOption(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxReceived))
        && setOption(handle, CURLOPT_WRITEFUNCTION, &CCommunicator::WriteStringEx)
        && setOption(handle, CURLOPT_WRITEDATA, bodyTarget)
        && setOption(handle, CURLOPT_HEADERFUNCTION, &CCommunicator::WriteHeaderFunction)
        && setOption(handle, CURLOPT_HEADERDATA, headerTarget) && setOption(handle, CURLOPT_TIMEOUT, long(timeout))
        && setOption(handle, CURLOPT_USERAGENT, "curl");
}

bool CCommunicator::setRequest(bool post, const unsigned char *body, int bodyLength, curl_slist *headers)
{
    if (headers && !setOption(handle, CURLOPT_HTTPHEADER, headers))
        return false;
    if (!post)
        return setOption(handle, CURLOPT_HTTPGET, 1L);
    // A negative length must not reach libcurl, which takes -1 as an order to measure the body
    // with strlen.
    if (bodyLength < 0 || (bodyLength > 0 && !body))
        return false;
    // An empty body still goes through POSTFIELDS: without it libcurl would read the body from stdin.
    const void *fields = bodyLength > 0 ? static_cast<const void *>(body) : static_cast<const void *>("");
    return setOption(handle, CURLOPT_POST, 1L) && setOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodyLength))
        && setOption(handle, CURLOPT_POSTFIELDS, fields);
}

bool CCommunicator::setTrust(const unsigned char *caData, int caLength)
{
    if (!setOption(handle, CURLOPT_SSL_VERIFYPEER, 1L) || !setOption(handle, CURLOPT_SSL_VERIFYHOST, 2L))
        return false;
    // Without certificates of the caller, libcurl's default trust store applies.
    if (!caData || caLength <= 0)
        return true;
    curl_blob blob;
    blob.data = const_cast<unsigned char *>(caData);
    blob.len = size_t(caLength);
    // libcurl takes its own copy, so the blob and the caller's bytes need not last until
    // perform().
    blob.flags = CURL_BLOB_COPY;
    // Exactly the given certificates: the system's CA folder must not be trusted as well.
    return setOption(handle, CURLOPT_CAINFO_BLOB, &blob)
        && setOption(handle, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
}

bool CCommunicator::perform()
{
    if (curl_easy_perform(handle) != CURLE_OK)
        return false;
    long status = 0;
    // The status is that of the last response after redirects. A 404 transfers without error but
    // fails here, while 200 passes.
    return curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status <= 399;
}

// A null pointer means the time is not wanted. Each time counts in seconds from the start of the
// request, so the first-byte time includes connecting.
void CCommunicator::readTimes(double *connectTime, double *firstByteTime, double *totalTime)
{
    if (connectTime)
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME, connectTime);
    if (firstByteTime)
        curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME, firstByteTime);
    if (totalTime)
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, totalTime);
}
