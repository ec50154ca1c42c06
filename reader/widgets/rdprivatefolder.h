#ifndef RDPRIVATEFOLDER_H
#define RDPRIVATEFOLDER_H

#include <QString>

// A folder only the current user can enter, for files the program will trust later (downloaded
// installers): nobody else can plant or swap a file in it.
class RdPrivateFolder
{
public:
    // Creates the folder with mode 0700 when missing (parents as usual) and narrows an own folder to
    // 0700. False for an empty path, a link, something that is not a folder, or a folder of another user.
    static bool ensure(const QString& path);
};

#endif
