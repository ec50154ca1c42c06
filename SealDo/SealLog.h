#ifndef SEALLOG_H
#define SEALLOG_H

#include <QLoggingCategory>

// Diagnostics of the seal engine: "fennick.seal"; debug lines off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcSeal)

#endif
