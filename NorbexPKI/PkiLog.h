#ifndef PKILOG_H
#define PKILOG_H

#include <QLoggingCategory>

// Diagnostics of the PKI library: "fennick.pki"; debug lines off unless QT_LOGGING_RULES turns them on.
Q_DECLARE_LOGGING_CATEGORY(lcPki)

#endif
