#ifndef BENCHFIGURES_H
#define BENCHFIGURES_H

#include <QtGlobal>

// Milliseconds of a nanosecond count.
double ms(qint64 nanoseconds);
// This process's peak resident memory in kB, from the kernel's high-water mark; 0 when unknown.
qint64 peakRssKb();

#endif
