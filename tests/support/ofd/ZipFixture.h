#ifndef ZIPFIXTURE_H
#define ZIPFIXTURE_H

#include <QByteArray>
#include <QString>
#include <QVector>

// Writes zip archives for tests exactly as told: names are stored as given (also unsafe ones),
// and a link entry carries its target as data with the link mode in its attributes.
class ZipFixture
{
public:
    struct Entry
    {
        QString name;
        QByteArray data;
        bool symlink = false;
    };

    ZipFixture() = delete;

    static bool zipEntries(const QString &zipPath, const QVector<Entry> &entries);
    // Every file and link below `folder` (hidden ones included, sorted by path), names relative to it.
    static bool zipFolder(const QString &zipPath, const QString &folder);
    // The entries of a folder as zipFolder stores them.
    static QVector<Entry> folderEntries(const QString &folder);
};

#endif
