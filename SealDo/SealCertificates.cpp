/*
 * Wraps PKI calls that work in two passes: the first reports sizes, the second fills buffers made
 * from them. Base64 text enters through decode, and its bytes go on to the chain functions. No
 * state is kept between calls.
 */
#include "SealCertificates.h"

#include "CertDetailInfo.h"
#include "NorbexPKI.h"
#include "SealDo.h"
#include "SealFields.h"
#include "SealLog.h"

#include <QString>

namespace {

const int kChainAttempts = 4;
const int kPemOutput = 1;
const int kUnreadable = 1;

// With null pointers in certs the call serves to learn the lengths; with buffers it fills them.
// The count must match the prepared arrays.
bool splitInto(const char *chain, int length, QVector<unsigned char *> &certs, QVector<int> &lengths)
{
    return SplitCertChain(chain, length, certs.data(), lengths.data()) == certs.size();
}

} // namespace

bool SealCertificates::fill(const QByteArray &cert, CertDetailInfo_st &info)
{
    if (cert.isEmpty() || GetCertInfo(cert.constData(), cert.size(), &info) != 1)
        return false;
    // The first pass left the sizes in the record. Now new_mem allocates the values and the second
    // pass writes into them; SealDo::UndeleteCertDetail releases them.
    CertInfoFunc(info, new_mem);
    GetCertInfo(cert.constData(), cert.size(), &info);
    return true;
}

QVector<QByteArray> SealCertificates::split(const char *chain, int length)
{
    // A length of 0 would make the PKI read the bytes as a file path.
    const int count = chain && length != 0 ? SplitCertChain(chain, length, nullptr, nullptr) : -1;
    if (count < 0) {
        qCDebug(lcSeal) << "cannot split the certificate chain";
        return {};
    }
    QVector<unsigned char *> certs(count, nullptr);
    QVector<int> lengths(count, 0);
    if (!splitInto(chain, length, certs, lengths))
        return {};
    qCDebug(lcSeal) << "certificate chain split; first certificate bytes:" << lengths.value(0);
    QVector<QByteArray> split;
    for (int i = 0; i < count; ++i) {
        split.append(QByteArray(lengths.at(i), '\0'));
        // Later appends may move the QByteArray handles but not their heap bytes, so pointers
        // stored earlier stay valid.
        certs[i] = reinterpret_cast<unsigned char *>(split[i].data());
    }
    return splitInto(chain, length, certs, lengths) ? split : QVector<QByteArray>();
}

int SealCertificates::verifyChain(const QByteArray &cert)
{
    return verifyChain(cert, QByteArray(), 0);
}

int SealCertificates::verifyChain(const QByteArray &cert, const QByteArray &atHand, qint64 checkTime)
{
    // An empty input would make the PKI read a file path.
    if (cert.isEmpty())
        return kUnreadable;
    int selfIssued = 0;
    int result = kUnreadable;
    // Stops at the first try with a self-issued end; the verification code counts only then.
    for (int attempt = 0; attempt < kChainAttempts && selfIssued != 1; ++attempt)
        result = VerifyCertChainWith(cert.constData(), cert.size(), atHand.isEmpty() ? nullptr : atHand.constData(),
                                     atHand.size(), checkTime, &selfIssued);
    if (selfIssued != 1)
        return kUnreadable;
    qCDebug(lcSeal) << "VerifyCert result is:" << result;
    return result;
}

int SealCertificates::completeChain(const QByteArray &cert)
{
    if (cert.isEmpty())
        return kUnreadable;
    int length = 0;
    int selfIssued = 0;
    // With null output this asks for the length and shows whether the chain is complete before
    // memory is set aside.
    GetCertChain(cert.constData(), cert.size(), kPemOutput, nullptr, &length, &selfIssued);
    if (selfIssued != 1 || length <= 0)
        return kUnreadable;
    QByteArray chain(length, '\0');
    const int result = GetCertChain(cert.constData(), cert.size(), kPemOutput,
                                    reinterpret_cast<unsigned char *>(chain.data()), &length, &selfIssued);
    qCDebug(lcSeal) << "GetCertChain result is:" << result;
    qCDebug(lcSeal) << "chain_len:" << length;
    return result;
}

int SealCertificates::decode(const QString &text, QByteArray *cert)
{
    if (text.isEmpty()) {
        qCDebug(lcSeal) << " qsCertData Empty";
        return -2;
    }
    // Only Base64 is judged here; whether the bytes are a certificate shows in later calls.
    return SealFields::fromBase64(text.toUtf8(), cert) ? 0 : -1;
}
