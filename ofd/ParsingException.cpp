/*
 * Hands the message to Exception unchanged and adds no behaviour.
 */
#include "ParsingException.h"

ParsingException::ParsingException(const QString &message) : Exception(message)
{
}
