/*
 * Gives a text object an empty run list and frees the runs with it; the base class frees the
 * colours.
 */
#include "CT_Text.h"

#include "Ownership.h"
#include "TextCode.h"

CT_Text::CT_Text() : CT_GraphicUnit(ClassKind), TextCodes(new QVector<TextCode *>)
{
}

CT_Text::~CT_Text()
{
    Ownership::deleteList(TextCodes);
}
