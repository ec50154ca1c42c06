/*
 * Declares the owner of one metadata object and two locations; copying is disabled because two
 * copies would delete the same DocInfo.
 */
#ifndef DOCBODY_H
#define DOCBODY_H

#include "ST_Loc.h"

#include <QString>

class CT_DocInfo;

// One document entry of OFD.xml.
class DocBody
{
public:
    explicit DocBody(CT_DocInfo *docInfo);
    // Defined in the .cpp, where CT_DocInfo is a complete type, as the delete needs.
    ~DocBody();

    void setDocRoot(const QString &path);
    void setSignatures(const QString &referringPath, const QString &relativePath);

    CT_DocInfo *DocInfo; // owned
    ST_Loc DocRoot;
    ST_Loc Signatures;

private:
    Q_DISABLE_COPY(DocBody)
};

#endif
