/*
 * Decodes DER first as a timestamp response and, only when that fails, from the start again as a
 * bare PKCS#7, so at most one of the two is held.
 */
#include "DecodedTimestamp.h"

#include "gm_ts.h"

DecodedTimestamp::DecodedTimestamp(const unsigned char *der, int length)
{
    if (!der || length <= 0)
        return;
    const unsigned char *cursor = der;
    m_response.reset(gm_d2i_TS_RESP(&cursor, length));
    if (m_response)
        return;
    cursor = der;
    m_bare.reset(d2i_PKCS7(nullptr, &cursor, length));
}

TS_RESP *DecodedTimestamp::response() const
{
    return m_response.get();
}

PKCS7 *DecodedTimestamp::token() const
{
    return m_response ? TS_RESP_get_token(m_response.get()) : m_bare.get();
}
