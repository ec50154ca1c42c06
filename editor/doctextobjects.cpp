/*
 * Creates text objects on a layer, registering the font and colour space of each through the
 * converter, and writes the advances of a text's characters as the DeltaX string.
 */
#include "doctextobjects.h"

#include "doc_ofdconvertor.h"

#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "InvalidValueException.h"
#include "UnitTool.h"

#include <QFontMetricsF>
#include <QStringList>

CT_Text* DocTextObjects::newText(CT_Layer* layer, ID_Table* table, Doc_OFDConvertor* convertor, const QFont& font,
                                 const QColor& color)
{
    auto* text = new CT_Text;
    layer->getTextObject()->append(text);
    text->setID(ST_ID(table->nextFreeId(), false), table);
    const QString family = font.family();
    if (family.isNull())
        throw InvalidValueException(QStringLiteral("Invalid value in FontName in CT_Font: null"));
    auto* description = new CT_Font;
    description->FamilyName = family;
    description->FontName = family;
    const int fontId = convertor->addFont(description);
    // The font is referenced only if the table knows the ID that the converter returned.
    if (table->contains(fontId))
        text->Font = ST_ID(fontId, false);
    // Oblique fonts count as italic too.
    text->Italic = font.style() != QFont::StyleNormal;
    auto* space = new CT_ColorSpace(QStringLiteral("RGB"), QString(""));
    space->BitsPerComponent = 8;
    const int spaceId = convertor->addColorSpace(space);
    const QString value = QStringLiteral("%1 %2 %3").arg(color.red()).arg(color.green()).arg(color.blue());
    text->setFillColor(new CT_Color(value, 0, spaceId, table, 255));
    return text;
}

// With `extra` 1 and advances of 10, 8 and 9 pixels, "abc" gives the millimetres of 11 and 9.
// Differences between whole prefixes are used so that kerning between neighbours is included.
QString DocTextObjects::deltaX(const QFontMetricsF& metrics, const QString& text, double extra)
{
    QStringList values;
    double before = 0;
    // A surrogate pair is one character, as the reader places it.
    for (int i = 1; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            continue;
        const double through = metrics.horizontalAdvance(text.left(i));
        values << QString::number(UnitTool::pixelToMM(through - before + extra), 'g', 6);
        before = through;
    }
    return values.join(QLatin1Char(' '));
}
