/*
 * Defines the single category object that the header's declaration refers to.
 */
#include "OfdLog.h"

Q_LOGGING_CATEGORY(lcOfd, "fennick.ofd", QtInfoMsg)
