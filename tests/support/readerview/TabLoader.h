#ifndef TABLOADER_H
#define TABLOADER_H

#include <QString>

class RdCenterWidget;

// Loads one OFD file into a document tab as the main window does: the signing state and model from
// the signature announcement, every page with its seal holder, then the end of loading. Blocks
// until the last page has arrived; false on a failed load or a time-out.
bool loadIntoTab(RdCenterWidget& tab, const QString& path, int timeoutMs = 60000);

#endif
