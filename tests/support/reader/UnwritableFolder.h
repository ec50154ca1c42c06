#ifndef UNWRITABLEFOLDER_H
#define UNWRITABLEFOLDER_H

#include <QString>

// Makes a folder one the program cannot write into while it lives: read-only, and immutable where
// the user is root (whom permissions do not stop). Writable again afterwards.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString& folder);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    // False when this system offers no way to stop the user writing there.
    bool isUnwritable() const;

private:
    QString m_folder;
    bool m_immutable = false;
    bool m_unwritable = false;
};

#endif
