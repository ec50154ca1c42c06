/*
 * Builds an empty text with a size of 0 mm.
 */
#include "doctext.h"

DocText::DocText() = default;
