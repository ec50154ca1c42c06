/*
 * Loads a signer's file into memory once and answers questions about it from those bytes. The kind
 * of content is found by trial parsing with OpenSSL, whose expected errors are dropped again
 * through an error mark. The kind then decides which certificate bytes are handed out: extracted
 * from a PKCS#12, copied whole, or converted to PEM.
 */
#include "SignerFile.h"

#include "NorbexPKI.h"
#include "SealDo.h"
#include "SecretText.h"

#include <QFile>
#include <QString>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>

namespace {

const int kPemOutput = 1;

bool isCertificateBlock(const char *name)
{
    return strcmp(name, PEM_STRING_X509) == 0 || strcmp(name, PEM_STRING_X509_OLD) == 0
        || strcmp(name, PEM_STRING_X509_TRUSTED) == 0;
}

// Fills a buffer through a PKI function that is asked once for the length and once for the bytes.
template<class Call>
QByteArray sizedOutput(Call call, int *code)
{
    int length = 0;
    *code = call(nullptr, &length);
    // With no length reported there is nothing to allocate; code can still be 0 here, so callers
    // must look at the bytes as well.
    if (*code != 0 || length <= 0)
        return QByteArray();
    QByteArray out(length, '\0');
    *code = call(reinterpret_cast<unsigned char *>(out.data()), &length);
    // The second call has to fill exactly the length announced by the first, otherwise the result
    // would carry leftover zero bytes or be incomplete.
    if (*code != 0 || length != out.size())
        return QByteArray();
    return out;
}

} // namespace

SignerFile::SignerFile(const QString &path)
    : m_readable(false)
{
    unsigned char *bytes = nullptr;
    unsigned long length = 0;
    if (!SealDo::File2Buff(QFile::encodeName(path).constData(), &bytes, &length))
        return;
    // m_bytes takes over the block from File2Buff and frees it.
    m_bytes.Attach(bytes, length);
    // OpenSSL and the PKI functions take int lengths; a larger file counts as unreadable and
    // size() then reports 0.
    m_readable = length <= INT_MAX;
}

SignerFile::~SignerFile()
{
    SecretText::wipe(m_bytes.GetData(), m_bytes.GetLength());
}

bool SignerFile::isReadable() const
{
    return m_readable;
}

const char *SignerFile::data() const
{
    return reinterpret_cast<const char *>(m_bytes.GetData());
}

int SignerFile::size() const
{
    return m_readable ? int(m_bytes.GetLength()) : 0;
}

bool SignerFile::isPkcs12() const
{
    const unsigned char *cursor = m_bytes.GetData();
    // A file that is no PKCS#12 is an ordinary case, so the parse errors must not stay in
    // OpenSSL's queue for a later caller to find.
    ERR_set_mark();
    PKCS12 *p12 = size() > 0 ? d2i_PKCS12(nullptr, &cursor, size()) : nullptr;
    PKCS12_free(p12);
    ERR_pop_to_mark();
    return p12 != nullptr;
}

int SignerFile::pkcs12Certificates(const SecretText &pin, QByteArray *pem) const
{
    // A length of 0 would make the PKI read data() as a path.
    if (size() <= 0)
        return -1;
    int code = 0;
    *pem = sizedOutput(
        [&](unsigned char *out, int *length) {
            int keyLength = 0;
            // The key buffer is null, as only the certificates are wanted here.
            return GetCertKeyFromPfx(data(), size(), pin.constData(), kPemOutput, out, length, nullptr, &keyLength,
                                     nullptr);
        },
        &code);
    return code;
}

QByteArray SignerFile::signerCertificate(const SecretText &pin, int *code) const
{
    *code = 0;
    // The order matters: a PKCS#12 needs the PIN, and a file is copied unchanged only once it is
    // known to hold certificates alone. In the two later cases code stays 0 even if the result is
    // empty.
    if (isPkcs12()) {
        QByteArray pem;
        *code = pkcs12Certificates(pin, &pem);
        return pem;
    }
    if (holdsCertificatesOnly())
        return QByteArray(data(), size());
    return firstCertificatePem();
}

bool SignerFile::holdsCertificatesOnly() const
{
    return size() > 0 && (isSingleDerCertificate() || isPemCertificates());
}

bool SignerFile::isSingleDerCertificate() const
{
    const unsigned char *start = m_bytes.GetData();
    const unsigned char *cursor = start;
    ERR_set_mark();
    X509 *cert = d2i_X509(nullptr, &cursor, size());
    // d2i_X509 moves cursor past what it parsed, so bytes after the certificate make this false
    // and the file is not copied whole.
    const bool whole = cert && cursor == start + size();
    X509_free(cert);
    ERR_pop_to_mark();
    return whole;
}

// Every PEM block is a certificate: a key in the same file must never be published.
bool SignerFile::isPemCertificates() const
{
    ERR_set_mark();
    BIO *bio = BIO_new_mem_buf(data(), size());
    int blocks = 0;
    bool onlyCertificates = bio != nullptr;
    while (onlyCertificates) {
        char *name = nullptr;
        char *header = nullptr;
        unsigned char *content = nullptr;
        long length = 0;
        // Reading also fails at the normal end of the input, so leaving the loop here is no error
        // by itself.
        if (!PEM_read_bio(bio, &name, &header, &content, &length))
            break;
        // The first block of another kind ends the loop and makes the answer false.
        onlyCertificates = isCertificateBlock(name);
        blocks += onlyCertificates;
        OPENSSL_free(name);
        OPENSSL_free(header);
        // The block may be a private key, so its content is cleared before it is released.
        OPENSSL_clear_free(content, size_t(length));
    }
    BIO_free(bio);
    ERR_pop_to_mark();
    return onlyCertificates && blocks > 0;
}

QByteArray SignerFile::firstCertificatePem() const
{
    if (size() <= 0)
        return QByteArray();
    int code = 0;
    return sizedOutput([&](unsigned char *out, int *length) { return CertConv(data(), size(), kPemOutput, out, length); },
                       &code);
}
