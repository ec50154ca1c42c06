#ifndef CT_DOCINFO_H
#define CT_DOCINFO_H

#include "ST_Loc.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Document metadata of a DocBody.
class CT_DocInfo
{
public:
    // The argument order is not the field order.
    CT_DocInfo(const QString &DocID, const QString &Title, const QString &Author, const QString &Subject,
               const QString &Abstract, const QString &CreationDate, const QString &ModDate,
               const QString &DocUsage, const QString &Cover, const QString &Creator,
               const QString &CreatorVersion, QVector<QStringList> *CustomDatas);
    ~CT_DocInfo();

    void setDocID(const QString &docID);

    QString DocID;
    QString CreationDate;
    QString ModDate;
    QString Title;
    QString Author;
    QString Subject;
    QString Abstract;
    QString Creator;
    QString CreatorVersion;
    QString DocUsage;
    ST_Loc Cover;
    QVector<QStringList> *CustomDatas; // owned; each entry is the pair [Name, value]

private:
    Q_DISABLE_COPY(CT_DocInfo)
};

#endif
