#ifndef RDSTARTUP_H
#define RDSTARTUP_H

#include <QString>
#include <QStringList>

// The program's start: application-wide settings, then the main window with its start-up checks,
// the document named on the command line and the event loop.
class RdStartup
{
public:
    RdStartup() = delete;

    // Window icon, widget style and the Chinese translations (the program's and Qt's own), before
    // any window exists; SIGXFSZ is ignored, so that writing beyond the file-size limit fails
    // instead of ending the program.
    static void prepareApplication();
    // arguments as QCoreApplication::arguments gives them; only the first after the program is used.
    // Removes the working roots of ended processes first. Returns the event loop's result, 0 at once
    // when the terms of use are refused, and 0 after SIGTERM, SIGINT or SIGHUP.
    static int run(const QStringList& arguments);

private:
    static void installTranslation(const QString& file, const QString& folder);
};

#endif
