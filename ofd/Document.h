#ifndef DOCUMENT_H
#define DOCUMENT_H

#include "ST_Loc.h"

#include <QString>
#include <QVector>

class CT_CommonData;
class ID_Table;
class Pages;
class Res;

// One document (Document.xml) with its resources, pages and object registry.
class Document
{
public:
    Document(const QString &customTags, const QString &extensions, const QString &annotations);
    ~Document();

    CT_CommonData *CommonData; // owned
    ST_Loc CustomTags;
    ST_Loc Extensions;
    ST_Loc Annotations;
    ID_Table *IDTable; // owned; registers the objects below without owning them
    QVector<Res *> *PublicResources; // owned
    QVector<Res *> *DocumentResources; // owned
    ::Pages *Pages; // owned

private:
    Q_DISABLE_COPY(Document)
};

#endif
