/*
 * Takes over the metadata object and builds the two file locations from the paths given later.
 */
#include "DocBody.h"

#include "CT_DocInfo.h"

DocBody::DocBody(CT_DocInfo *docInfo) : DocInfo(docInfo)
{
}

DocBody::~DocBody()
{
    delete DocInfo;
}

void DocBody::setDocRoot(const QString &path)
{
    DocRoot = ST_Loc(QStringLiteral("DocRoot"), path, path);
}

void DocBody::setSignatures(const QString &referringPath, const QString &relativePath)
{
    // ST_Loc takes the path before the referring path, the reverse of this method's arguments.
    Signatures = ST_Loc(QStringLiteral("Signatures"), relativePath, referringPath);
}
