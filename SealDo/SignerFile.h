#ifndef SIGNERFILE_H
#define SIGNERFILE_H

#include "TBuffer.h"

#include <QByteArray>
#include <QtGlobal>

class QString;
class SecretText;

// The signer's certificate file as the seal engine reads it: a PKCS#12 with the signing key, or a
// certificate file. The bytes are wiped when the object is dropped, as a PKCS#12 holds the key.
class SignerFile
{
public:
    explicit SignerFile(const QString &path);
    ~SignerFile();

    bool isReadable() const;
    // Judged by the content, whatever the file is called.
    bool isPkcs12() const;
    // GetCertKeyFromPfx's code; on 0, pem holds the signer's certificate and then the others.
    int pkcs12Certificates(const SecretText &pin, QByteArray *pem) const;
    // What a signature value carries as the signer's certificate, never the key: the certificates
    // of a PKCS#12 as PEM (code from pkcs12Certificates); the bytes of a file that holds nothing but
    // certificates; otherwise the PEM of the first certificate found, or nothing.
    QByteArray signerCertificate(const SecretText &pin, int *code) const;

private:
    Q_DISABLE_COPY(SignerFile)

    const char *data() const;
    int size() const;
    bool holdsCertificatesOnly() const;
    bool isSingleDerCertificate() const;
    bool isPemCertificates() const;
    QByteArray firstCertificatePem() const;

    TCommon::TBuffer m_bytes;
    bool m_readable;
};

#endif
