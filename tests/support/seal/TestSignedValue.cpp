/*
 * Builds seal signature values from TestSignedValueParts and writes them out as a signature
 * folder. der() fills the part to be signed, with the seal from TestSeal and the digest of
 * signedFile, then encodes and signs that part, and only then encodes the whole value. The
 * certificate lies inside the signed part, so the signature covers it in whichever form certForm
 * selects.
 */
#include "TestSignedValue.h"

#include "FixtureFile.h"
#include "TestAsn.h"
#include "TestSealVersionFour.h"

#include "SESSignature.h"

#include <QDir>

#include <openssl/evp.h>
#include <QString>

#include <cstdlib>

namespace {

// The buffer fits any digest; only the 32 bytes that SM3 writes are returned. Empty on failure.
QByteArray sm3(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sm3(), nullptr) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

bool fillToSign(TBSSign &toSign, const TestSignedValueParts &parts, const QByteArray &cert)
{
    return TestAsn::setInteger(toSign.version, parts.version) && TestSeal::fill(toSign.eseal, parts.seal)
        && TestAsn::setBits(toSign.timeInfo, parts.timeInfo) && TestAsn::setBits(toSign.dataHash, sm3(parts.signedFile))
        && TestAsn::setBytes(toSign.propertyInfo, parts.propertyInfo) && TestAsn::setBytes(toSign.cert, cert)
        && TestAsn::setSm2WithSm3(toSign.signatureAlgorithm);
}

} // namespace

// Fixed text that does not follow the other parts. Its exact bytes are hashed, so a change in
// spacing alone changes dataHash.
QByteArray TestSignedValueParts::defaultSignatureXml()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<ofd:Signature xmlns:ofd=\"http://www.ofdspec.org/2016\">\n"
                             "    <ofd:SignedInfo>\n"
                             "        <ofd:Provider ProviderName=\"Fennick\"/>\n"
                             "        <ofd:SignatureMethod>1.2.156.10197.1.501</ofd:SignatureMethod>\n"
                             "    </ofd:SignedInfo>\n"
                             "    <ofd:SignedValue>/Doc_0/Signs/Sign_0/SignedValue.dat</ofd:SignedValue>\n"
                             "</ofd:Signature>\n");
}

QByteArray TestSignedValue::certificateMember(const TestSignedValueParts &parts)
{
    const TestCertificate &cert = parts.signer.certificate();
    switch (parts.certForm) {
    case CertForm::Pem: {
        QByteArray pem = cert.pem();
        // The signer's certificate stays first and the others follow in list order as further PEM
        // blocks.
        for (const TestCertificate &other : parts.others)
            pem += other.pem();
        return pem;
    }
    case CertForm::Der:
        return cert.der();
    case CertForm::Base64:
        return cert.der().toBase64();
    case CertForm::None:
        break;
    }
    return QByteArray();
}

QByteArray TestSignedValue::der(const TestSignedValueParts &parts)
{
    if (parts.signer.isNull())
        return QByteArray();
    SESSignature *value = static_cast<SESSignature *>(calloc(1, sizeof(SESSignature)));
    QByteArray encoded;
    if (value && fillToSign(value->toSign, parts, certificateMember(parts))) {
        // A signingKey other than the signer's gives a value whose signature does not match the
        // certificate it carries.
        const TestKey &key = parts.signingKey.isNull() ? parts.signer.key() : parts.signingKey;
        // All members of toSign must be set by now: a later change would make the signature wrong
        // for the encoded value.
        const QByteArray signature = TestSeal::sm2Sign(key, TestAsn::der(asn_DEF_TBSSign, &value->toSign));
        // In the Base64 form the bit string holds text: a DER signature of 71 bytes becomes 96
        // characters.
        const QByteArray bits = parts.signatureForm == SignatureForm::Base64 ? signature.toBase64() : signature;
        if (!signature.isEmpty() && TestAsn::setBits(value->signature, bits))
            encoded = TestAsn::der(asn_DEF_SESSignature, value);
    }
    ASN_STRUCT_FREE(asn_DEF_SESSignature, value);
    return encoded;
}

// Seal.esl and the seal inside SignedValue.dat are filled separately. With an empty makerSignature
// each gets a signature of its own, and SM2 signatures differ from call to call; set it when both
// seals must be identical. Files written before a failure stay in the folder.
QString TestSignedValue::writeFolder(const QString &folder, const TestSignedValueParts &parts)
{
    const QDir dir(folder);
    const QString valuePath = dir.filePath(QStringLiteral("SignedValue.dat"));
    if (!QDir().mkpath(folder) || !writeFixture(dir.filePath(QStringLiteral("Signature.xml")), parts.signedFile)
        || !writeFixture(dir.filePath(QStringLiteral("Seal.esl")), TestSeal::der(parts.seal))
        || !writeFixture(valuePath, der(parts)))
        return QString();
    return valuePath;
}

QByteArray TestSignedValue::versionFour()
{
    return TestSealVersionFour::signedValue();
}
