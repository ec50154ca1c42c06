#ifndef RES_H
#define RES_H

#include "ST_Loc.h"

#include <QString>
#include <QVector>

class CT_ColorSpace;
class CT_DrawParam;
class CT_Font;
class CT_MultiMedia;

// One resource file: public, document or page resources.
class Res
{
public:
    // Null lists are replaced by new empty ones; given lists are adopted.
    Res(const QString &baseLoc, QVector<CT_Font *> *fonts, QVector<CT_ColorSpace *> *colorSpaces,
        QVector<CT_DrawParam *> *drawParams, QVector<CT_MultiMedia *> *multiMedias);
    ~Res();

    void setBaseLoc(const QString &path);
    void setMultiMedias(QVector<CT_MultiMedia *> *multiMedias);

    ST_Loc BaseLoc;
    QVector<CT_Font *> *Fonts; // owned
    QVector<CT_ColorSpace *> *ColorSpaces; // owned
    QVector<CT_DrawParam *> *DrawParams; // owned
    QVector<CT_MultiMedia *> *MultiMedias; // owned
    // owned; read without a Type, so not listed above, yet registered under their IDs
    QVector<CT_MultiMedia *> *UnlistedMultiMedias;

private:
    Q_DISABLE_COPY(Res)
};

#endif
