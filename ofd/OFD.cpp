/*
 * Builds the package root with three empty lists and frees them on destruction. The constructor
 * passes the version and document type through the setters, which throw on a null string.
 */
#include "OFD.h"

#include "DocBody.h"
#include "Document.h"
#include "InvalidValueException.h"
#include "Ownership.h"
#include "Signatures.h"

OFD::OFD(const QString &rootPath, const QString &version, const QString &docType)
    : RootPath(QStringLiteral("RootPath"), QString(""), QString("")),
      Version(""),
      DocType(""),
      DocBodys(new QVector<DocBody *>),
      Documents(new QVector<Document *>),
      SignatureLists(new QVector<Signatures *>)
{
    // Null arguments are skipped and leave the initial values in place; handing them to the
    // setters would throw.
    if (!rootPath.isNull())
        RootPath = ST_Loc(QStringLiteral("RootPath"), rootPath);
    if (!version.isNull())
        setVersion(version);
    if (!docType.isNull())
        setDocType(docType);
}

OFD::~OFD()
{
    Ownership::deleteList(DocBodys);
    Ownership::deleteList(Documents);
    Ownership::deleteList(SignatureLists);
}

void OFD::setVersion(const QString &version)
{
    // Only null is refused; an empty string is accepted as a value.
    if (version.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in Version in OFD: null"));
    Version = version;
}

void OFD::setDocType(const QString &docType)
{
    if (docType.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in DocType in OFD: null"));
    DocType = docType;
}
