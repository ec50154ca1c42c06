/*
 * Holds an X509 in a shared pointer that frees it with its last copy, and encodes it as DER or PEM
 * through a memory stream.
 */
#include "TestCertificate.h"

#include "FixtureBio.h"

#include <openssl/pem.h>

TestCertificate::TestCertificate() = default;

TestCertificate::TestCertificate(X509 *owned)
    : m_cert(owned, X509_free)
{
}

TestCertificate TestCertificate::fromDer(const QByteArray &der)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    // The decoder advances the cursor and stops after the certificate, so trailing bytes are
    // ignored.
    X509 *cert = d2i_X509(nullptr, &cursor, der.size());
    return cert ? TestCertificate(cert) : TestCertificate();
}

bool TestCertificate::isNull() const
{
    return !m_cert;
}

X509 *TestCertificate::x509() const
{
    return m_cert.get();
}

QByteArray TestCertificate::der() const
{
    return fixtureBytes([this](BIO *bio) { return i2d_X509_bio(bio, x509()); });
}

QByteArray TestCertificate::pem() const
{
    return fixtureBytes([this](BIO *bio) { return PEM_write_bio_X509(bio, x509()); });
}
