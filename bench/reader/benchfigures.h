#ifndef BENCHFIGURES_H
#define BENCHFIGURES_H

#include <QStringList>
#include <QtGlobal>

class QString;

// Milliseconds of a nanosecond count.
double ms(qint64 nanoseconds);
// This process's peak resident memory in kB, from the kernel's high-water mark; 0 when unknown.
qint64 peakRssKb();
// Milliseconds a program took to run to a clean exit; -1 when it failed.
double timedRun(const QString& program, const QStringList& arguments);

#endif
