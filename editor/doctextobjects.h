#ifndef DOCTEXTOBJECTS_H
#define DOCTEXTOBJECTS_H

#include <QColor>
#include <QFont>
#include <QString>

class CT_Layer;
class CT_Text;
class Doc_OFDConvertor;
class ID_Table;
class QFontMetricsF;

// What the text conversions share: a text object on a layer with its ID, font, colour and style,
// and the advances of its characters.
class DocTextObjects
{
public:
    DocTextObjects() = delete;

    // A text object appended to the layer under the first free ID, its font and RGB colour space
    // stored through the converter. Weight, size, boundary and text code are left to the caller.
    static CT_Text* newText(CT_Layer* layer, ID_Table* table, Doc_OFDConvertor* convertor, const QFont& font,
                            const QColor& color);
    // The DeltaX text of a piece: for every character but the last, its advance (the text through
    // it less the text before it) plus `extra` pixels, in millimetres, joined by single spaces.
    // Empty for fewer than two characters.
    static QString deltaX(const QFontMetricsF& metrics, const QString& text, double extra);
};

#endif
