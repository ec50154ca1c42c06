/*
 * Hands the message to Exception and adds no prefix.
 */
#include "EditingException.h"

EditingException::EditingException(const QString &message) : Exception(message)
{
}
