/*
 * Holds a page's seal records without owning them and wraps the SealDo engine in static calls.
 * Chain texts are turned into local UTF-8 bytes that live until the engine call returns, and the
 * length passed on is limited to those bytes.
 */
#include "rdpkidelegate.h"

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "SealDo.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace {
// A length beyond the text would let the engine read past it.
int boundedLength(const QByteArray& bytes, long length)
{
    // For 10 bytes, a length of 50 becomes 10 and -1 becomes 0.
    return int(qBound(0L, length, long(bytes.size())));
}
}

RdPkiDelegate::RdPkiDelegate(QObject* parent)
    : QObject(parent)
{
}

void RdPkiDelegate::addCtSealData(CT_SealData* data)
{
    m_sealData.append(data);
}

QList<CT_SealData*> RdPkiDelegate::getCtSealData() const
{
    return m_sealData;
}

CT_SealData* RdPkiDelegate::newSealData()
{
    return new CT_SealData(QString(), 0, 0, QString(), QString(), QString(), QString(), QByteArray(), QByteArray(),
                           QString(), 0, 0, QString(), QString(), QByteArray());
}

bool RdPkiDelegate::sealLogin(const QString& pin, const QString& sealPath, const QString& certPath)
{
    SealDo seal;
    seal.setSealPathFile(sealPath);
    seal.setSignCertPathFile(certPath);
    // Any nonzero answer becomes true, which callers must read as a refusal, not as a successful
    // login.
    return seal.Logon(pin) != 0;
}

QString RdPkiDelegate::getSealImagePath(const QString& picturePath, const QString& sealPath)
{
    // A throwaway record that only carries the target path to the engine; it is freed on return.
    const std::unique_ptr<CT_SealData> record(newSealData());
    record->picPath = picturePath;
    SealDo::GetSealFilePath(sealPath, record.get());
    return picturePath;
}

void RdPkiDelegate::getCertInfo(const QString& cert, long length, int kind, CertDetailInfo_st& info)
{
    if (cert.isEmpty())
        return;
    // Kind 2 carries a single certificate as Base64 text, so it goes to a different engine call
    // than a chain.
    if (kind == 2) {
        SealDo::getCertInfo(cert, length, info);
        return;
    }
    const QByteArray chain = cert.toUtf8();
    SealDo::getSignCertFromCertChain(chain.constData(), boundedLength(chain, length), info);
}

void RdPkiDelegate::getCertChain(const QString& chain, long length, QList<CertDetailInfo_st>& list)
{
    const QByteArray bytes = chain.toUtf8();
    SealDo::getCertChainInfo(bytes.constData(), boundedLength(bytes, length), list);
}
