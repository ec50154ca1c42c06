/*
 * Gathers the lists of one resource file and owns them from construction to destruction. The
 * constructor adopts the lists it is given, so the caller must not delete them or pass them to a
 * second Res.
 */
#include "Res.h"

#include "CT_ColorSpace.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_MultiMedia.h"
#include "Ownership.h"

namespace {
template <class T>
QVector<T *> *listOrNew(QVector<T *> *list)
{
    // Replacing null here lets the other code use the lists without a null check.
    return list ? list : new QVector<T *>;
}
}

Res::Res(const QString &baseLoc, QVector<CT_Font *> *fonts, QVector<CT_ColorSpace *> *colorSpaces,
         QVector<CT_DrawParam *> *drawParams, QVector<CT_MultiMedia *> *multiMedias)
    : Fonts(listOrNew(fonts)),
      ColorSpaces(listOrNew(colorSpaces)),
      DrawParams(listOrNew(drawParams)),
      MultiMedias(listOrNew(multiMedias)),
      UnlistedMultiMedias(new QVector<CT_MultiMedia *>)
{
    // A null path leaves BaseLoc as it was default-constructed; an empty, non-null one still sets
    // it.
    if (!baseLoc.isNull())
        setBaseLoc(baseLoc);
}

Res::~Res()
{
    Ownership::deleteList(Fonts);
    Ownership::deleteList(ColorSpaces);
    Ownership::deleteList(DrawParams);
    Ownership::deleteList(MultiMedias);
    Ownership::deleteList(UnlistedMultiMedias);
}

void Res::setBaseLoc(const QString &path)
{
    BaseLoc = ST_Loc(QStringLiteral("Resource"), path, path);
}

void Res::setMultiMedias(QVector<CT_MultiMedia *> *multiMedias)
{
    Ownership::replaceList(MultiMedias, multiMedias);
}
