/*
 * Builds a font resource with default names and charset; setFontName replaces the font name alone,
 * leaves FamilyName as it was and refuses a null string.
 */
#include "CT_Font.h"

#include "InvalidValueException.h"

CT_Font::CT_Font()
    : CT_Base(ClassKind),
      FontName(QStringLiteral("宋体")),
      FamilyName(QStringLiteral("宋体")),
      Charset(QStringLiteral("GB18030"))
{
}

void CT_Font::setFontName(const QString &fontName)
{
    if (fontName.isNull())
        throw InvalidValueException(QStringLiteral("Invalid value in FontName in CT_Font: null"));
    FontName = fontName;
}
