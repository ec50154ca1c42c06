/*
 * Sets up one document with an empty registry and two empty resource lists, and frees everything
 * it owns on destruction. CommonData and Pages start as null and stay so until other code assigns
 * them.
 */
#include "Document.h"

#include "CT_CommonData.h"
#include "ID_Table.h"
#include "Ownership.h"
#include "Pages.h"
#include "Res.h"

namespace {
// A location built from the given path, or titled without a path when none is given.
ST_Loc fileLocation(const QString &title, const QString &path)
{
    return ST_Loc(title, path.isNull() ? QString("") : path);
}
}

Document::Document(const QString &customTags, const QString &extensions, const QString &annotations)
    : CommonData(nullptr),
      CustomTags(fileLocation(QStringLiteral("CustomTags"), customTags)),
      Extensions(fileLocation(QStringLiteral("Extensions"), extensions)),
      Annotations(fileLocation(QStringLiteral("Annotations"), annotations)),
      IDTable(new ID_Table),
      PublicResources(new QVector<Res *>),
      DocumentResources(new QVector<Res *>),
      Pages(nullptr)
{
}

Document::~Document()
{
    delete Pages;
    Ownership::deleteList(PublicResources);
    Ownership::deleteList(DocumentResources);
    delete CommonData;
    // The registry goes last, so it outlives the objects it points to while they are destroyed.
    delete IDTable;
}
