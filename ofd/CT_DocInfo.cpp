/*
 * Stores the metadata as given: the constructor takes its strings unchecked, and only the later
 * setter for DocID refuses a null one.
 */
#include "CT_DocInfo.h"

#include "InvalidValueException.h"

// Takes over CustomDatas, or makes an empty list when it is null. Eleven strings come in a row, so
// swapped arguments still compile: ModDate is the seventh argument but the third field.
CT_DocInfo::CT_DocInfo(const QString &DocID, const QString &Title, const QString &Author,
                       const QString &Subject, const QString &Abstract, const QString &CreationDate,
                       const QString &ModDate, const QString &DocUsage, const QString &Cover,
                       const QString &Creator, const QString &CreatorVersion,
                       QVector<QStringList> *CustomDatas)
    : DocID(DocID),
      CreationDate(CreationDate),
      ModDate(ModDate),
      Title(Title),
      Author(Author),
      Subject(Subject),
      Abstract(Abstract),
      Creator(Creator),
      CreatorVersion(CreatorVersion),
      DocUsage(DocUsage),
      Cover(QStringLiteral("Cover"), Cover),
      CustomDatas(CustomDatas ? CustomDatas : new QVector<QStringList>)
{
}

CT_DocInfo::~CT_DocInfo()
{
    delete CustomDatas;
}

void CT_DocInfo::setDocID(const QString &docID)
{
    // A null QString is not the same as an empty one: "" is accepted here, QString() is refused.
    if (docID.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in DocID in CT_DocInfo: null pointer"));
    DocID = docID;
}
