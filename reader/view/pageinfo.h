#ifndef PAGEINFO_H
#define PAGEINFO_H

#include <QMetaType>
#include <QSizeF>
#include <QString>

class RdPkiDelegate;

// One loaded OFD page, made by the loader thread and deleted by whoever receives it.
struct PageInfo
{
    int index = 0; // zero-based
    int pageCount = 0;
    QSizeF pageSize; // whole pixels at 96 dpi
    QString filePath; // the OFD file being loaded
    QString tempPath; // the working folder it was unpacked into
    // The page's seal holder, parentless; it passes to the receiver with the record, and so do the
    // seal records it holds (see RdPkiDelegate).
    RdPkiDelegate* pkiDelegate = nullptr;
};

Q_DECLARE_METATYPE(PageInfo*)

#endif
