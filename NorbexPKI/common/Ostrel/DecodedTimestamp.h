#ifndef DECODEDTIMESTAMP_H
#define DECODEDTIMESTAMP_H

#include "OpensslPtr.h"

#include <openssl/ts.h>

// DER that holds a timestamp: a whole response (its token standard or GM-typed), or else a bare
// token (a PKCS#7 signedData).
class DecodedTimestamp
{
public:
    DecodedTimestamp(const unsigned char *der, int length);

    // Null for a bare token or DER that decodes as neither.
    TS_RESP *response() const;
    // The response's token or the bare one; null when there is none.
    PKCS7 *token() const;

private:
    TsRespPtr m_response;
    Pkcs7Ptr m_bare;
};

#endif
