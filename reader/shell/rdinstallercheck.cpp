/*
 * Accepts an installer only if a detached Ed25519 signature beside it matches its whole content.
 * verify checks the signature's size, then the key, and only then maps the installer and runs the
 * signature check; a failure at any step gives false. A key passed to the constructor replaces the
 * built-in one. The OpenSSL objects sit in unique_ptr, so early returns release them.
 */
#include "rdinstallercheck.h"

#include "rdlog.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {
// The publisher's release key. Only the public half is here; installers are signed elsewhere.
const char kPublisherKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAzzTA1QixUUVwBZXrt4mZsq7c9QcxMeptMdEjsKx13EY=\n"
    "-----END PUBLIC KEY-----\n";
// The length of a raw Ed25519 signature; a file holding it as hex or PEM text fails the size
// check.
const int kSignatureSize = 64;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The memory BIO does not copy the PEM, so pem must outlive it. Other key types are dropped
// because verifyBytes names no digest, as Ed25519 requires.
KeyPtr readEd25519Key(const QByteArray& pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (key && !EVP_PKEY_is_a(key.get(), "ED25519"))
        key.reset();
    return key;
}

// A file that cannot be opened gives an empty array, which verify rejects by its size.
QByteArray readSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // One byte more than a signature, so that a longer file is caught.
    return file.read(kSignatureSize + 1);
}

// Ed25519 takes the message in one call, so data must hold all of it. Results are compared with 1
// because OpenSSL reports failure as 0 or a negative value.
bool verifyBytes(EVP_PKEY* key, const QByteArray& signature, const uchar* data, qint64 size)
{
    MdCtxPtr context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return context && EVP_DigestVerifyInit_ex(context.get(), nullptr, nullptr, nullptr, nullptr, key, nullptr) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const uchar*>(signature.constData()),
                            size_t(signature.size()), data, size_t(size))
        == 1;
}
}

RdInstallerCheck::RdInstallerCheck(const QByteArray& publicKeyPem)
    : m_publicKeyPem(publicKeyPem.isEmpty() ? QByteArray(kPublisherKey) : publicKeyPem)
{
}

QString RdInstallerCheck::signaturePath(const QString& installer)
{
    return installer + QStringLiteral(".sig");
}

bool RdInstallerCheck::verify(const QString& installer) const
{
    if (installer.isEmpty())
        return false;
    const QByteArray signature = readSignature(signaturePath(installer));
    if (signature.size() != kSignatureSize) {
        qCWarning(lcReader) << "installer signature missing or malformed:" << signaturePath(installer);
        return false;
    }
    const KeyPtr key = readEd25519Key(m_publicKeyPem);
    if (!key) {
        qCWarning(lcReader) << "installer check: no usable Ed25519 public key";
        return false;
    }
    QFile file(installer);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    // Mapping gives the one contiguous block verifyBytes needs without a heap copy. It is valid
    // while file exists, and a failed mapping is null and counts as no match.
    const uchar* data = file.map(0, file.size());
    const bool valid = data && verifyBytes(key.get(), signature, data, file.size());
    if (!valid)
        qCWarning(lcReader) << "installer signature does not match:" << installer;
    return valid;
}
