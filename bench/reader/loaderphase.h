#ifndef LOADERPHASE_H
#define LOADERPHASE_H

class QString;

// The file loaded by the loader thread alone, every page delivered to the GUI thread and kept there
// as a tab keeps it: "total firstPage peakRssKb pages" (milliseconds from the start, this process's
// peak memory).
QString loadPhase(const QString& file);

#endif
