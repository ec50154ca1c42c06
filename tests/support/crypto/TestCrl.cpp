/*
 * Holds an X509_CRL in a shared pointer that frees it with its last copy, and encodes it as DER or
 * PEM through a memory stream.
 */
#include "TestCrl.h"

#include "FixtureBio.h"

#include <openssl/pem.h>

TestCrl::TestCrl() = default;

TestCrl::TestCrl(X509_CRL *owned)
    : m_crl(owned, X509_CRL_free)
{
}

bool TestCrl::isNull() const
{
    return !m_crl;
}

X509_CRL *TestCrl::crl() const
{
    return m_crl.get();
}

QByteArray TestCrl::der() const
{
    return fixtureBytes([this](BIO *bio) { return i2d_X509_CRL_bio(bio, crl()); });
}

QByteArray TestCrl::pem() const
{
    return fixtureBytes([this](BIO *bio) { return PEM_write_bio_X509_CRL(bio, crl()); });
}
