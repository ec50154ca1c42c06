#include "FixtureFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

bool writeFixture(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}
