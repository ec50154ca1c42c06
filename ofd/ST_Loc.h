#ifndef ST_LOC_H
#define ST_LOC_H

#include <QString>

// The location of a package file: the path that is opened and the path as the referring file wrote it.
class ST_Loc
{
public:
    ST_Loc();
    ST_Loc(const QString &title, const QString &absolutePath);
    ST_Loc(const QString &title, const QString &relativePath, const QString &referringPath);

    QString title;
    QString absolutePath;
    QString relativePath;
};

#endif
