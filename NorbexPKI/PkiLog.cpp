/*
 * Defines the one logging category object that the library's messages share.
 */
#include "PkiLog.h"

Q_LOGGING_CATEGORY(lcPki, "fennick.pki", QtInfoMsg)
