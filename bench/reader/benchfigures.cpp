/*
 * Supplies benchmark figures: converted clock readings, this process's memory peak and the wall
 * time of an outside program.
 */
#include "benchfigures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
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
    // The slice runs from behind the six-character label to the line's end, so "VmHWM: 20480 kB"
    // gives 20480.
    return at < 0 ? 0 : text.mid(at + 6, text.indexOf('\n', at) - at - 6).simplified().split(' ').value(0).toLongLong();
}

double timedRun(const QString& program, const QStringList& arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    // The wait has no time limit; a program that cannot start fails here too.
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const double elapsed = ms(timer.nsecsElapsed());
    return ok ? elapsed : -1;
}
