/*
 * Writes fixture bytes to disk, counting empty input and a short write as failure; the folder form
 * hands that failure on as an empty path.
 */
#include "FixtureFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

bool writeFixture(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    return writeFixture(path, bytes) ? path : QString();
}
