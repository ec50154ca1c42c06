#ifndef CT_REFERENCE_H
#define CT_REFERENCE_H

#include "ST_Loc.h"

#include <QString>

// One checked package file and its digest in Base64.
class CT_Reference
{
public:
    CT_Reference(const QString &fileRef, const QString &checkValue);

    void setFileRef(const QString &path);
    void setCheckValue(const QString &checkValue);

    ST_Loc FileRef;
    QString CheckValue;
};

#endif
