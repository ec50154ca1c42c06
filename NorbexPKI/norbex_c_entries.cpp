#include "norbex_c_entries.h"

#include "common/CurlSingleton.h"
#include "x509_cert_model.h"

int64_t norbex_asn1_time_get(const ASN1_TIME *time, int32_t *error)
{
    return x509_cert_model::ASN1_TIME_get(time, error);
}

int norbex_curl_init(void)
{
    return CurlSingleton::Instance().Initialise() ? 1 : 0;
}
