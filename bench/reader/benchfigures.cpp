#include "benchfigures.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

double ms(qint64 nanoseconds)
{
    return nanoseconds / 1e6;
}

qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = status.readAll();
    const int at = text.indexOf("VmHWM:");
    return at < 0 ? 0 : text.mid(at + 6, text.indexOf('\n', at) - at - 6).simplified().split(' ').value(0).toLongLong();
}
