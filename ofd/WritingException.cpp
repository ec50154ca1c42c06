/*
 * Hands the message on to the Exception base and adds nothing.
 */
#include "WritingException.h"

WritingException::WritingException(const QString &message) : Exception(message)
{
}
