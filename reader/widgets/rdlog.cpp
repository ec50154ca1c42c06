/*
 * Defines the logging categories, each with info as its lowest default level.
 */
#include "rdlog.h"

Q_LOGGING_CATEGORY(lcReader, "fennick.reader", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPdf, "fennick.pdf", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpBody, "fennick.http.body", QtInfoMsg)
