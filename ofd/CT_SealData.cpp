/*
 * Carries what is known of one seal: the constructor copies its arguments unchecked, the other
 * fields keep their header defaults until set from outside, and isValid sums up three of them.
 */
#include "CT_SealData.h"

CT_SealData::CT_SealData(const QString &sealName, int picWidth, int picHeight, const QString &picPath,
                         const QString &makeDate, const QString &validFrom, const QString &validTo,
                         const QByteArray &signCert, const QByteArray &sealCert, const QString &sealMaker,
                         double x, double y, const QString &signTime, const QString &signMethod,
                         const QByteArray &tsaCert)
    : sealName(sealName),
      picWidth(picWidth),
      picHeight(picHeight),
      picPath(picPath),
      makeDate(makeDate),
      validFrom(validFrom),
      validTo(validTo),
      sealCert(sealCert),
      signCert(signCert),
      sealMaker(sealMaker),
      x(x),
      y(y),
      signTime(signTime),
      signMethod(signMethod),
      tsaCert(tsaCert)
{
}

void CT_SealData::setSignedInfo(CT_SignedInfo *info)
{
    if (info)
        signedInfo = info;
}

bool CT_SealData::isValid() const
{
    // A fresh object already answers true, since the defaults are 0, false and an empty string, so
    // the answer counts only after the checks have filled these fields.
    return certStatus == 0 && !docChanged && problem.isEmpty();
}
