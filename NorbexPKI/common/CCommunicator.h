#ifndef CCOMMUNICATOR_H
#define CCOMMUNICATOR_H

#include <cstddef>
#include <string>

typedef void CURL;
struct curl_slist;

// Blocking HTTP(S) client of the PKI library for issuer certificates, CRLs and timestamp posts.
// One object belongs to one thread at a time; each request starts from a reset handle.
class CCommunicator
{
public:
    explicit CCommunicator(const std::string &defaultUrl);
    ~CCommunicator();

    // 1 on success (no transfer error, HTTP status at most 399), else 0 and the outputs untouched.
    // On success *responseLength is the body size; a non-empty body is a new[] array in *response
    // that the caller releases with delete[]. caData (PEM) given: only those certificates are trusted.
    int SenRecvEx(const char *requestUrl, const unsigned char *body, int bodyLength, const unsigned char *caData,
                  int caLength, unsigned char **response, int *responseLength, bool post, const char *contentType,
                  const char *accept, const char *host, int timeout, double *connectTime = nullptr,
                  double *firstByteTime = nullptr, double *totalTime = nullptr);

    static size_t WriteHeaderFunction(char *data, size_t size, size_t count, void *target);
    static size_t WriteStringEx(char *data, size_t size, size_t count, void *target);

private:
    CCommunicator(const CCommunicator &) = delete;
    CCommunicator &operator=(const CCommunicator &) = delete;

    bool setTransfer(const char *requestUrl, int timeout, void *bodyTarget, void *headerTarget);
    bool setRequest(bool post, const unsigned char *body, int bodyLength, curl_slist *headers);
    bool setTrust(const unsigned char *caData, int caLength);
    bool perform();
    void readTimes(double *connectTime, double *firstByteTime, double *totalTime);

    std::string url;
    CURL *handle;
};

#endif
