/*
 * Copies one certificate record into Qt strings that own their characters, so the result does not
 * depend on the record's buffers. Both text overloads decode with the local 8-bit codec and stop
 * at the first NUL or at the buffer's size; the type of each field decides which overload
 * fromDetail uses.
 */
#include "rdcerttexts.h"

#include "CertDetailInfo.h"

namespace {
QString text(const DataVal_st& value)
{
    // Sizes below zero must stop here, because the cast to uint below would turn them into a huge
    // scan limit.
    if (!value.data || value.size <= 0)
        return QString();
    return QString::fromLocal8Bit(value.data, int(qstrnlen(value.data, uint(value.size))));
}

template <int N>
QString text(const char (&field)[N])
{
    // N is deduced from the array, so a field filled to its last byte without a NUL is still read
    // within bounds.
    return QString::fromLocal8Bit(field, int(qstrnlen(field, N)));
}
}

RdCertTexts RdCertTexts::fromDetail(const CertDetailInfo_st& info)
{
    RdCertTexts texts;
    texts.version = info.version;
    texts.subjectCN = text(info.subjectCN);
    texts.subjectO = text(info.subjectO);
    texts.subjectOU = text(info.subjectOU);
    texts.issuerCN = text(info.issuerCN);
    texts.issuerO = text(info.issuerO);
    texts.issuerOU = text(info.issuerOU);
    texts.serialNumber = text(info.serialNumber);
    texts.signAlgName = text(info.signAlgName);
    texts.signatureValue = text(info.signatureValue);
    texts.subject = text(info.subject);
    texts.issuer = text(info.issuer);
    texts.notBefore = text(info.notBefore);
    texts.notAfter = text(info.notAfter);
    texts.publicKey = text(info.publicKey);
    texts.keyType = text(info.keyType);
    texts.keyBits = info.keyBits;
    texts.keyUsage = info.keyUsage;
    for (const DataVal_st& usage : info.extKeyUsage) {
        const QString oid = text(usage);
        // Blank entries are dropped, so positions in this list can differ from those in the
        // record.
        if (!oid.isEmpty())
            texts.extKeyUsage.append(oid);
    }
    texts.basicConstraints = text(info.basicConstraints);
    texts.subjectKeyId = text(info.subjectKeyId);
    texts.authorityKeyId = text(info.authorityKeyId);
    texts.authorityInfoAccess = text(info.authorityInfoAccess);
    texts.certPolicies = text(info.certPolicies);
    texts.crlDistPoints = text(info.crlDistPoints);
    texts.sha1Thumbprint = text(info.sha1Thumbprint);
    texts.sm3Thumbprint = text(info.sm3Thumbprint);
    return texts;
}
