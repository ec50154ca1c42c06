#ifndef RDPATH_H
#define RDPATH_H

#include <QMap>
#include <QString>

// The program's standard folders.
enum PathType {
    ProfilesPath = 1,
    CachePath = 2,
    TempPath = 3,
    HomePath = 4,
    AppDirPath = 5,
    DesktopPath = 6,
    DocumentsPath = 7
};

// The table of standard folders; a folder is created the first time it is asked for.
// One instance per process, used from the GUI thread only.
class RdPath
{
public:
    static RdPath* getInstance();
    static void releaseResource();

    // The folder of a type, created with its parents when missing; empty for a type without entry.
    QString path(PathType type) const;

private:
    RdPath();
    Q_DISABLE_COPY(RdPath)

    void init();

    QMap<int, QString> m_paths;
};

#endif
