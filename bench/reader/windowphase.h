#ifndef WINDOWPHASE_H
#define WINDOWPHASE_H

class QString;

// The file opened in the program's main window as a user opens it, until every page has arrived:
// "total firstPainted longestStall peakRssKb pages" (milliseconds from the open, the longest time
// the GUI thread answered no timer, this process's peak memory); empty when the load failed.
// Needs a QApplication.
QString windowPhase(const QString& file);

#endif
