#ifndef RDPDFWORKINGCOPY_H
#define RDPDFWORKINGCOPY_H

#include <QString>

// The working copy of a PDF file that a tab reads, signs and saves from: a new file of its own in
// the process's private working folder, so the source itself, a file of an earlier opening or a
// file someone else placed is never written or removed, and two files of the same name get two
// copies.
class RdPdfWorkingCopy
{
public:
    RdPdfWorkingCopy() = delete;

    // The copy's path: the source's name without its extension, a unique part and ".pdf". Empty,
    // with nothing left behind, when the source cannot be read or the copy cannot be written.
    static QString create(const QString& filePath);
    // Removes a copy made by create; anything else is left alone.
    static void remove(const QString& copyPath);
};

#endif
