#ifndef RESOURCEFILE_H
#define RESOURCEFILE_H

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

// Writes a Qt resource file in root that lists files (paths relative to root) under prefix, for the
// build-time picture generators.
inline bool writeResourceFile(const QDir& root, const QString& name, const QString& prefix, const QStringList& files)
{
    QFile file(root.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<RCC>\n  <qresource prefix=\"" << prefix << "\">\n";
    for (const QString& path : files)
        out << "    <file>" << path << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    out.flush();
    return out.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

#endif
