/*
 * Splits the DeltaX text at single spaces, without expanding repeats.
 */
#include "TextCode.h"

TextCode::TextCode() = default;

void TextCode::setDeltaX(const QString &value)
{
    DeltaX = ST_Array(QStringLiteral("DeltaX"), value);
}
