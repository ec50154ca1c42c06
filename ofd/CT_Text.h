#ifndef CT_TEXT_H
#define CT_TEXT_H

#include "CT_GraphicUnit.h"

#include <QVector>

class TextCode;

// A text object with its runs.
class CT_Text : public CT_GraphicUnit
{
public:
    static constexpr Kind ClassKind = Kind::Text;

    CT_Text();
    ~CT_Text();

    ST_ID Font;
    double Size = 0;
    bool hasSize = false; // false when the size is carried by the CTM
    bool Stroke = false;
    bool Fill = true;
    double HScale = 1.0;
    int ReadDirection = 0;
    int CharDirection = 0;
    int Weight = 400;
    bool Italic = false;
    QVector<TextCode *> *TextCodes; // owned
};

#endif
