#ifndef WORKROOT_H
#define WORKROOT_H

#include <QString>

// The process's private working folder in the system temporary directory (mode 0700, made
// exclusively on first use, removed at exit). Opened packages, seal pictures and working copies
// live below it, each under a name nobody else can have taken. Beside the root lies its lock file
// (the root's name + ".lock"), flock-ed by the process for as long as the root is its own, so a
// root whose lock can be taken belongs to a process that no longer runs. Safe to call from any thread.
class WorkRoot
{
public:
    WorkRoot() = delete;

    // The root itself; made anew when it is missing or no longer ours. Empty when it cannot be made.
    static QString path();
    // A new folder directly in the root whose name starts with `name`. Empty on failure.
    static QString createFolder(const QString &name);
    // A new empty file named prefix + unique part + suffix in `subfolder` of the root (the root
    // itself when empty; the subfolder is made when missing). Empty on failure.
    static QString createFile(const QString &subfolder, const QString &prefix, const QString &suffix);
    // True when `path` lies strictly below the root, also after resolving the links above it.
    static bool contains(const QString &path);
    // Removes a path below the root with all it holds, never following a link. False when the path
    // is not below the root or something could not be removed.
    static bool removePath(const QString &path);
    // Removes the whole root; the next call that needs it makes a new one.
    static void removeRoot();
    // Removes the roots that this user's ended processes left in the system temporary directory
    // (killed, or crashed): only real folders of this user with the root's name pattern whose lock
    // file is this user's and held by nobody; links are never followed. A root without a lock file
    // (made by a program that keeps none) stays. Returns how many were removed.
    static int removeStaleRoots();
};

#endif
