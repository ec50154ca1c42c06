/*
 * Builds DER seals from TestSealParts through the generated seal types and signs them with
 * OpenSSL. der() allocates a zeroed record, has fill() set its members, then encodes and frees it.
 * fill() replaces an empty picture, maker certificate or maker signature with one made here; the
 * signature comes from makerSignature(), which encodes the same seal information in a record of
 * its own and hands those bytes to sm2Sign().
 */
#include "TestSeal.h"

#include "CertificateProfile.h"
#include "TestAsn.h"
#include "TestSealVersionFour.h"
#include "common/Ostrel/OpensslPtr.h"
#include "gm_sm2.h"

#include "SESeal.h"

#include <QBuffer>
#include <QImage>

#include <cstdlib>

namespace {

// A certificate that was added belongs to the list and goes with the whole record; one that was
// not is freed here. On failure the earlier entries stay in property.
bool addCerts(SESESPropertyInfo &property, const QList<QByteArray> &certs)
{
    for (const QByteArray &der : certs) {
        Cert_t *cert = static_cast<Cert_t *>(calloc(1, sizeof(Cert_t)));
        if (!cert || !TestAsn::setBytes(*cert, der) || ASN_SEQUENCE_ADD(&property.certlist.list, cert) != 0) {
            ASN_STRUCT_FREE(asn_DEF_Cert, cert);
            return false;
        }
    }
    return true;
}

// Stops at the first member that cannot be set and leaves the record partly filled, so callers
// free it on failure too.
bool fillInfo(SESSealInfo_t &info, const TestSealParts &parts)
{
    const QByteArray picture = parts.picture.isEmpty() ? TestSeal::png() : parts.picture;
    return TestAsn::setBytes(info.header.id, parts.id) && TestAsn::setInteger(info.header.version, parts.version)
        && TestAsn::setBytes(info.header.vid, parts.vid) && TestAsn::setBytes(info.esID, parts.esID)
        && TestAsn::setInteger(info.property.type, parts.type) && TestAsn::setBytes(info.property.name, parts.name)
        && TestAsn::setBytes(info.property.createDate, parts.createDate)
        && TestAsn::setBytes(info.property.validStart, parts.validStart)
        && TestAsn::setBytes(info.property.validEnd, parts.validEnd)
        && TestAsn::setBytes(info.picture.type, parts.pictureType) && TestAsn::setBytes(info.picture.data, picture)
        && TestAsn::setInteger(info.picture.width, parts.width) && TestAsn::setInteger(info.picture.height, parts.height)
        && addCerts(info.property, parts.certlist);
}

} // namespace

// With makerSignature empty the maker's own key signs, even when makerCert is given, so a foreign
// makerCert alone yields a signature that does not match the certificate. For a seal altered after
// signing, put the makerSignature() of the old parts into the altered ones.
bool TestSeal::fill(SESeal &seal, const TestSealParts &parts)
{
    const QByteArray cert = parts.makerCert.isEmpty() ? maker().certificate().der() : parts.makerCert;
    const QByteArray signature = parts.makerSignature.isEmpty() ? makerSignature(parts) : parts.makerSignature;
    return fillInfo(seal.esealInfo, parts) && TestAsn::setBytes(seal.signInfo.cert, cert)
        && TestAsn::setSm2WithSm3(seal.signInfo.signatureAlgorithm) && TestAsn::setBits(seal.signInfo.signData, signature);
}

const TestIdentity &TestSeal::maker()
{
    // fill() takes the certificate and the signature from separate calls, so both must meet the
    // same key pair.
    static const TestIdentity identity = TestIdentity::selfSigned(
        TestKey::generate(KeyType::Sm2), CertificateProfile::authority(QStringLiteral("Fennick Test Seal Maker")));
    return identity;
}

QByteArray TestSeal::makerSignature(const TestSealParts &parts)
{
    SESSealInfo_t *info = static_cast<SESSealInfo_t *>(calloc(1, sizeof(SESSealInfo_t)));
    const QByteArray der = info && fillInfo(*info, parts) ? TestAsn::der(asn_DEF_SESSealInfo, info) : QByteArray();
    ASN_STRUCT_FREE(asn_DEF_SESSealInfo, info);
    return der.isEmpty() ? QByteArray() : sm2Sign(maker().key(), der);
}

QByteArray TestSeal::sm2Sign(const TestKey &key, const QByteArray &data)
{
    EvpMdCtxPtr ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // Without a buffer this call only gives the largest possible length.
    if (!ctx || !gm_digest_sign_init(ctx.get(), EVP_sm3(), key.pkey())
        || EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size()))
            != 1)
        return QByteArray();
    QByteArray signature(int(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
        != 1)
        return QByteArray();
    // The DER form varies in length: of a 72-byte maximum perhaps 70 are written, and the unused
    // zero bytes must not stay behind the signature.
    signature.resize(int(length));
    return signature;
}

QByteArray TestSeal::der(const TestSealParts &parts)
{
    SESeal *seal = static_cast<SESeal *>(calloc(1, sizeof(SESeal)));
    const QByteArray encoded = seal && fill(*seal, parts) ? TestAsn::der(asn_DEF_SESeal, seal) : QByteArray();
    ASN_STRUCT_FREE(asn_DEF_SESeal, seal);
    return encoded;
}

QByteArray TestSeal::png(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const double rx = size.width() / 2.0;
    const double ry = size.height() / 2.0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The pixel's centre, in units of the radii. At 80 x 60, pixel (0, 30) gives -0.9875
            // and 0.0167, squares summing to about 0.975, so it is red; (0, 0) sums to about 1.94
            // and stays white.
            const double dx = (x + 0.5 - rx) / rx;
            const double dy = (y + 0.5 - ry) / ry;
            if (dx * dx + dy * dy <= 1.0)
                image.setPixel(x, y, qRgb(220, 20, 20));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

QByteArray TestSeal::versionFour()
{
    return TestSealVersionFour::seal();
}
