/*
 * Defines the seal engine's logging category, with info as its lowest default level.
 */
#include "SealLog.h"

Q_LOGGING_CATEGORY(lcSeal, "fennick.seal", QtInfoMsg)
