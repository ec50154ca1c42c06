#ifndef CT_FONT_H
#define CT_FONT_H

#include "CT_Base.h"

#include <QString>

// A font resource.
class CT_Font : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::Font;

    CT_Font();

    void setFontName(const QString &fontName);

    QString FontName;
    QString FamilyName;
    QString Charset;
    bool Italic = false;
    bool Bold = false;
    bool Serif = false;
    bool FixedWidth = false;
    QString FontFile; // as written in the resource file, not resolved
};

#endif
