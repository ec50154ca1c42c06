/*
 * Decides whether a signature value belongs to a file. The file's digest is compared first, and
 * only on a match is toSign encoded again and the signature verified over that encoding. Signature
 * and certificate may each be stored as Base64 text or as raw bytes, and both pass through the
 * same decoding step.
 */
#include "SignedValueCheck.h"

#include "NorbexPKI.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "SealFields.h"
#include "TBuffer.h"

#include "SESSignature.h"

#include <QByteArray>
#include <QString>

namespace {

const unsigned int kSm3 = 0;

QByteArray decodedOrRaw(const QByteArray &bytes)
{
    QByteArray decoded;
    return SealFields::fromBase64(bytes, &decoded) ? decoded : bytes;
}

} // namespace

bool SignedValueCheck::verified(SESSignature &value, const QString &signedFile)
{
    if (!digestMatches(value.toSign.dataHash, signedFile))
        return false;
    TCommon::TBuffer toSign;
    const QByteArray signature = signatureBytes(value.signature);
    const QByteArray cert = certificateBytes(value.toSign.cert);
    // A missing part or a failed encoding counts as not verified, so Verify is not called with
    // empty input.
    if (signature.isEmpty() || cert.isEmpty() || SealCodec::encode(asn_DEF_TBSSign, &value.toSign, toSign) <= 0)
        return false;
    return Verify(toSign.GetData(), int(toSign.GetLength()), cert.constData(), cert.size(), kSm3,
                  reinterpret_cast<const unsigned char *>(signature.constData()), signature.size())
        == 0;
}

QByteArray SignedValueCheck::signatureBytes(const BIT_STRING_s &signature)
{
    return decodedOrRaw(SealFields::bytes(signature));
}

QByteArray SignedValueCheck::certificateBytes(const OCTET_STRING &cert)
{
    return decodedOrRaw(SealFields::bytes(cert));
}

bool SignedValueCheck::digestMatches(const BIT_STRING_s &dataHash, const QString &signedFile)
{
    const QByteArray stored = SealFields::bytes(dataHash);
    // DigestFile returns Base64 text, so the stored bytes are encoded for the comparison. An empty
    // dataHash is refused first, whatever DigestFile returns.
    return !stored.isEmpty() && SealDo::DigestFile(signedFile, int(kSm3)) == SealFields::toBase64(stored);
}
