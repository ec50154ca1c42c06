#ifndef RDSTARTUP_H
#define RDSTARTUP_H

#include <QStringList>

// The program's start: application-wide settings, then the main window with its start-up checks,
// the document named on the command line and the event loop.
class RdStartup
{
public:
    RdStartup() = delete;

    // Window icon, widget style and the Chinese translation, before any window exists.
    static void prepareApplication();
    // arguments as QCoreApplication::arguments gives them; only the first after the program is used.
    // Returns the event loop's result, or 0 at once when the terms of use are refused.
    static int run(const QStringList& arguments);
};

#endif
