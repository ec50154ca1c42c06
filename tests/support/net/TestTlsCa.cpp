#include "TestTlsCa.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};

QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, int(size)) : QByteArray();
}

bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for key, valid from an hour ago for a day; self-signed when issuer is null.
X509 *makeCertificate(EVP_PKEY *key, const QByteArray &commonName, long serial, X509 *issuer)
{
    X509 *certificate = X509_new();
    X509_NAME *name = X509_NAME_new();
    bool ok = certificate && name && X509_set_version(certificate, 2)
        && ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial)
        && X509_gmtime_adj(X509_getm_notBefore(certificate), -3600)
        && X509_gmtime_adj(X509_getm_notAfter(certificate), 86400) && X509_set_pubkey(certificate, key)
        && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(commonName.constData()), -1, -1, 0)
        && X509_set_subject_name(certificate, name)
        && X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509_NAME_free(name);
    if (!ok) {
        X509_free(certificate);
        return nullptr;
    }
    return certificate;
}

}

TestTlsCa::TestTlsCa(const QByteArray &commonName)
    : m_key(EVP_EC_gen("P-256")), m_certificate(nullptr)
{
    if (!m_key)
        return;
    m_certificate = makeCertificate(m_key, commonName, 1, nullptr);
    const bool ok = m_certificate
        && addExtension(m_certificate, m_certificate, NID_basic_constraints, "critical,CA:TRUE")
        && addExtension(m_certificate, m_certificate, NID_key_usage, "critical,keyCertSign,cRLSign")
        && X509_sign(m_certificate, m_key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(m_certificate);
        m_certificate = nullptr;
    }
}

TestTlsCa::~TestTlsCa()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

bool TestTlsCa::isValid() const
{
    return m_certificate != nullptr;
}

QByteArray TestTlsCa::certificatePem() const
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!m_certificate || !bio || !PEM_write_bio_X509(bio.get(), m_certificate))
        return QByteArray();
    return bioText(bio.get());
}

TestTlsCa::Identity TestTlsCa::issueServer() const
{
    Identity identity;
    if (!m_certificate)
        return identity;
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *certificate = key ? makeCertificate(key, "127.0.0.1", 2, m_certificate) : nullptr;
    std::unique_ptr<BIO, BioFree> certBio(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, BioFree> keyBio(BIO_new(BIO_s_mem()));
    const bool ok = certificate && certBio && keyBio
        && addExtension(certificate, m_certificate, NID_basic_constraints, "CA:FALSE")
        && addExtension(certificate, m_certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")
        && addExtension(certificate, m_certificate, NID_ext_key_usage, "serverAuth")
        && X509_sign(certificate, m_key, EVP_sha256()) > 0 && PEM_write_bio_X509(certBio.get(), certificate)
        && PEM_write_bio_PrivateKey(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    if (ok) {
        identity.certificatePem = bioText(certBio.get());
        identity.keyPem = bioText(keyBio.get());
    }
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}
