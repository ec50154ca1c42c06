/*
 * Does nothing so far: execute ignores its argument, and the four steps have empty bodies.
 */
#include "mergect_texts.h"

MergeCT_Texts::MergeCT_Texts()
    : QObject(nullptr)
{
}

bool MergeCT_Texts::execute(QVector<CT_Text*>*)
{
    return false;
}

void MergeCT_Texts::splitTextCode()
{
}

void MergeCT_Texts::minSize()
{
}

void MergeCT_Texts::mergeLine()
{
}

void MergeCT_Texts::mergeParagraph()
{
}
