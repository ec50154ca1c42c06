/*
 * Judges a seal in a fixed order: validity period, signer's certificate, maker's signature, with
 * the first failure giving the text. Certificates in PEM or DER are split into DER first, so that
 * comparing and verifying work on one form. The maker's signature is checked against a fresh
 * encoding of the decoded seal, not against the bytes of its file. Nothing is stored between
 * calls.
 */
#include "SealChecks.h"

#include "NorbexPKI.h"
#include "SealCertificates.h"
#include "SealCodec.h"
#include "SealFields.h"
#include "SignedValueCheck.h"
#include "TBuffer.h"

#include "SESeal.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>

#include <openssl/x509.h>

namespace {

const unsigned int kSm3 = 0;
const unsigned int kSha1 = 2;
const unsigned int kSha256 = 3;

QByteArray oid(const OBJECT_IDENTIFIER_t &value)
{
    // A missing identifier becomes an empty array, which matches no known algorithm.
    return QByteArray(reinterpret_cast<const char *>(value.buf), value.buf ? int(value.size) : 0);
}

// The digest of the maker's signature algorithm; SM3 for SM2 and for whatever is not known.
unsigned int digestOf(const OBJECT_IDENTIFIER_t &algorithm)
{
    // Compared as content bytes, without tag and length.
    const QByteArray content = oid(algorithm);
    if (content == QByteArray::fromHex("2a864886f70d010105"))
        return kSha1;
    if (content == QByteArray::fromHex("2a864886f70d01010b") || content == QByteArray::fromHex("2a8648ce3d040302"))
        return kSha256;
    return kSm3;
}

// DER length for a non-negative value: below 128 one byte, otherwise a count byte and the
// big-endian value. 100 gives 64, and 300 gives 82 01 2C in hex.
QByteArray derLength(int length)
{
    if (length < 0x80)
        return QByteArray(1, char(length));
    QByteArray bytes;
    for (int rest = length; rest > 0; rest >>= 8)
        bytes.prepend(char(rest & 0xff));
    return char(0x80 | bytes.size()) + bytes;
}

QByteArray tlv(char tag, const QByteArray &content)
{
    return tag + derLength(content.size()) + content;
}

QByteArray encoded(asn_TYPE_descriptor_t &type, void *value)
{
    TCommon::TBuffer der;
    if (SealCodec::encode(type, value, der) <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(der.GetData()), int(der.GetLength()));
}

// Producers sign either the seal information alone or it together with the maker's certificate
// and algorithm, as one sequence.
QVector<QByteArray> makerSignedForms(SESeal &seal)
{
    // The encoder takes a non-const pointer, which is why the seal is not passed as const here.
    const QByteArray info = encoded(asn_DEF_SESSealInfo, &seal.esealInfo);
    if (info.isEmpty())
        return {};
    const SESSignInfo &signInfo = seal.signInfo;
    // Tags: 0x30 sequence, 0x04 octet string, 0x06 object identifier. The information is already a
    // complete element and goes in unwrapped.
    const QByteArray joined = tlv(0x30, info + tlv(0x04, SealFields::bytes(signInfo.cert))
                                            + tlv(0x06, oid(signInfo.signatureAlgorithm)));
    return {info, joined};
}

QVector<QByteArray> ders(const QByteArray &certs)
{
    // An empty result is usable by callers: value(0) on it yields an empty array, which they test.
    return certs.isEmpty() ? QVector<QByteArray>() : SealCertificates::split(certs.constData(), certs.size());
}

QByteArray pem(const QByteArray &der)
{
    QByteArray text = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray base64 = der.toBase64();
    // PEM lines hold 64 characters: a text of 132 is written as 64, 64 and 4.
    for (int i = 0; i < base64.size(); i += 64)
        text += base64.mid(i, 64) + '\n';
    return text + "-----END CERTIFICATE-----\n";
}

qint64 secondsOf(const OCTET_STRING &time, bool *ok)
{
    int64_t seconds = 0;
    *ok = SealCodec::utcTimeToSeconds(time, &seconds);
    // Stays 0 when the time cannot be read, so callers have to look at ok first.
    return qint64(seconds);
}

} // namespace

QString SealChecks::problem(SESeal &seal, const QByteArray &signerCert, qint64 signedAt)
{
    const QString signing = signingProblem(seal, signerCert, signedAt);
    if (!signing.isEmpty())
        return signing;
    // The signature check comes last; it encodes the seal and may call the PKI twice.
    return makerSigned(seal) ? QString() : makerSignatureText();
}

QString SealChecks::signingProblem(const SESeal &seal, const QByteArray &signerCert, qint64 when)
{
    if (!coversTime(seal, when))
        return outsideValidityText();
    return namesSigner(seal, signerCert) ? QString() : signerNotListedText();
}

bool SealChecks::coversTime(const SESeal &seal, qint64 when)
{
    const SESESPropertyInfo &property = seal.esealInfo.property;
    bool startRead = false;
    bool endRead = false;
    const qint64 start = secondsOf(property.validStart, &startRead);
    const qint64 end = secondsOf(property.validEnd, &endRead);
    // Both ends are included: a period from 1000 to 2000 covers 2000 but not 2001. An end that
    // cannot be read makes the answer false.
    return startRead && endRead && start <= when && when <= end;
}

bool SealChecks::namesSigner(const SESeal &seal, const QByteArray &signerCert)
{
    const auto &list = seal.esealInfo.property.certlist.list;
    if (list.count == 0)
        return true;
    // Only the first certificate of the signer's chain counts. The test for an empty signer in the
    // loop matters: without it an unreadable signer would equal an unreadable list entry.
    const QByteArray signer = ders(signerCert).value(0);
    for (int i = 0; !signer.isEmpty() && i < list.count; ++i) {
        const Cert_t *cert = list.array[i];
        if (cert && ders(SignedValueCheck::certificateBytes(*cert)).value(0) == signer)
            return true;
    }
    return false;
}

bool SealChecks::makerSigned(SESeal &seal)
{
    const SESSignInfo &signInfo = seal.signInfo;
    const QByteArray cert = ders(SignedValueCheck::certificateBytes(signInfo.cert)).value(0);
    const QByteArray signature = SignedValueCheck::signatureBytes(signInfo.signData);
    if (cert.isEmpty() || signature.isEmpty())
        return false;
    const unsigned int digest = digestOf(signInfo.signatureAlgorithm);
    // One matching form is enough; Verify answers 0 for a good signature.
    for (const QByteArray &data : makerSignedForms(seal)) {
        if (Verify(reinterpret_cast<const unsigned char *>(data.constData()), data.size(), cert.constData(),
                   cert.size(), digest, reinterpret_cast<const unsigned char *>(signature.constData()),
                   signature.size())
            == 0)
            return true;
    }
    return false;
}

QByteArray SealChecks::carriedCerts(const SESeal &seal)
{
    // PEM blocks can simply be joined; the result can be split again as one chain.
    QByteArray certs;
    const auto &list = seal.esealInfo.property.certlist.list;
    for (int i = 0; i < list.count; ++i) {
        if (list.array[i])
            certs += pemOf(SignedValueCheck::certificateBytes(*list.array[i]));
    }
    return certs + pemOf(SignedValueCheck::certificateBytes(seal.signInfo.cert));
}

QByteArray SealChecks::pemOf(const QByteArray &certs)
{
    QByteArray text;
    for (const QByteArray &der : ders(certs))
        text += pem(der);
    return text;
}

qint64 SealChecks::timeOf(const QByteArray &text)
{
    const QString time = QString::fromLatin1(text).trimmed();
    // Forms without a zone are read as local time. fromString needs the whole text to match, so a
    // trailing Z fails here and reaches the UTC forms below.
    for (const char *format : {"yyyy-MM-dd:hh:mm:ss", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyyMMddhhmmss"}) {
        const QDateTime local = QDateTime::fromString(time, QLatin1String(format));
        if (local.isValid())
            return local.toSecsSinceEpoch();
    }
    for (const char *format : {"yyyyMMddhhmmss'Z'", "yyMMddhhmmss'Z'"}) {
        QDateTime utc = QDateTime::fromString(time, QLatin1String(format));
        // Changes only the zone: the clock reading parsed from the text stays the same and is now
        // taken as UTC.
        utc.setTimeSpec(Qt::UTC);
        if (utc.isValid())
            return utc.toSecsSinceEpoch();
    }
    return 0;
}

bool SealChecks::certificateCovers(const QByteArray &cert, qint64 when)
{
    const QByteArray der = ders(cert).value(0);
    // d2i_X509 moves the pointer it is given, so it gets a copy; der must live through the call.
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *x509 = der.isEmpty() ? nullptr : d2i_X509(nullptr, &cursor, der.size());
    if (!x509)
        return false;
    // X509_cmp_time takes a null pointer as the current time, so the moment asked for is passed by
    // address.
    time_t at = time_t(when);
    const bool covers = X509_cmp_time(X509_get0_notBefore(x509), &at) <= 0
                        && X509_cmp_time(X509_get0_notAfter(x509), &at) >= 0;
    // The get0 calls lend pointers into the certificate, so it is released after the comparison.
    X509_free(x509);
    return covers;
}

QString SealChecks::signerOutsideValidityText()
{
    return QStringLiteral("签名证书已过期或尚未生效");
}

QString SealChecks::outsideValidityText()
{
    return QStringLiteral("签名时印章不在有效期内");
}

QString SealChecks::signerNotListedText()
{
    return QStringLiteral("签名者的证书不是印章绑定的证书");
}

QString SealChecks::makerSignatureText()
{
    return QStringLiteral("印章制作者的签名无效");
}
