#ifndef RDSERVICESETTINGS_H
#define RDSERVICESETTINGS_H

#include <QString>
#include <QVariant>

// "setting.ini" where RdConfigLocation keeps it (next to the executable while that folder can be
// written): whether a usage record is due (Info/buserStat) and the addresses of the online
// services (group Server). An address is empty until set, and an empty address contacts nothing.
// GUI thread only.
class RdServiceSettings
{
public:
    // The file written to.
    static QString file();
    // Tests point it into a temporary folder; an empty path brings the default back.
    static void setFile(const QString& path);

    // Each without a trailing "/", so that the callers' paths can be appended.
    static QString monitorAddress();
    static QString updateAddress();
    static QString forumAddress();
    // The RFC 3161 timestamp server that PDF signatures ask.
    static QString timestampAddress();

    // True while Info/buserStat holds exactly "0".
    static bool isUsageRecordDue();
    // Stores "1" under Info/buserStat and writes the file at once.
    static void setUsageRecorded();

private:
    static QString address(const char* key);
    static QVariant read(const char* key);
};

#endif
