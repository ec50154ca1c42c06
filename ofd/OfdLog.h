#ifndef OFDLOG_H
#define OFDLOG_H

#include <QLoggingCategory>

// Diagnostics of the package model, reader and writer: "fennick.ofd". Debug lines are off unless
// QT_LOGGING_RULES turns them on ("fennick.ofd.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcOfd)

#endif
