#ifndef PACKAGESNAPSHOT_H
#define PACKAGESNAPSHOT_H

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

// What a package folder holds before a seal is written into it: every path below it and the bytes
// of its signature bookkeeping files ("OFD.xml", "Signatures.xml"). restore brings the folder back.
class PackageSnapshot
{
public:
    explicit PackageSnapshot(const QString &root);

    // Removes what was made since, links included and never followed, and rewrites the kept files
    // that changed. False when something could not be undone.
    bool restore() const;

private:
    QStringList currentPaths() const;

    QString root;
    QSet<QString> paths;
    QMap<QString, QByteArray> kept;
};

#endif
