/*
 * Keeps pointers to seal records in a list; callers get a copy of that list, but its pointers lead
 * to the same records.
 */
#include "rdpkidelegate.h"

#include "CT_SealData.h"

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
