/*
 * Splits the text once, at construction; "1,,2" with separator "," gives "1", "" and "2".
 */
#include "ST_Array.h"

ST_Array::ST_Array() = default;

ST_Array::ST_Array(const QString &name, const QString &text, const QString &separator)
    : name(name), values(text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive)), text(text)
{
}

QString ST_Array::operator[](int i) const
{
    return values.value(i);
}
