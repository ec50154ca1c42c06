#ifndef RDLOG_H
#define RDLOG_H

#include <QLoggingCategory>

// Diagnostics of the program: "fennick.reader" for the window, tabs, loaders and services,
// "fennick.pdf" for PDF opening, rendering, verification and signing, MuPDF's own messages
// included. Debug lines are off unless QT_LOGGING_RULES turns them on ("fennick.*.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcReader)
Q_DECLARE_LOGGING_CATEGORY(lcPdf)
// Post bodies and what identifies the machine (contact details, host name, hardware address):
// "fennick.http.body", off unless switched on ("fennick.http.body.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcHttpBody)

#endif
