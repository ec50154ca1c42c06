#ifndef RDCONFIGLOCATION_H
#define RDCONFIGLOCATION_H

#include <QString>
#include <QStringList>
#include <QVariant>

// Where the INI files that belong beside the program ("settings.ini", "setting.ini") are kept:
// in the program's folder while it can be written, otherwise (an installed program) in the user's
// configuration folder. Never in the folder the program was started from. GUI thread only.
class RdConfigLocation
{
public:
    RdConfigLocation() = delete;

    // The executable's folder; tests point it elsewhere, an empty folder brings the real one back.
    static QString programFolder();
    static void setProgramFolder(const QString& folder);

    // Where `name` is written: beside the program when that file can be written there, else in the
    // configuration folder (QStandardPaths::AppConfigLocation).
    static QString writableFile(const QString& name);
    // The files `name` is read from, in order: the writable one first, then the other place.
    static QStringList readFiles(const QString& name);
    // `key` from the first of the read files that holds it; `fallback` when none does.
    static QVariant value(const QString& name, const QString& key, const QVariant& fallback = QVariant());
    // Stores `value` in the writable file and writes it at once; false when it cannot be written.
    static bool setValue(const QString& name, const QString& key, const QVariant& value);

private:
    static QString configFile(const QString& name);
};

#endif
