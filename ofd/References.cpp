/*
 * The list exists from construction on; a list handed to setReferenceList belongs to this object,
 * so the caller must not delete it.
 */
#include "References.h"

#include "CT_Reference.h"
#include "Ownership.h"

References::References() : ReferenceList(new QVector<CT_Reference *>)
{
}

References::~References()
{
    Ownership::deleteList(ReferenceList);
}

void References::setCheckMethod(const QString &checkMethod)
{
    CheckMethod = checkMethod;
}

void References::setReferenceList(QVector<CT_Reference *> *list)
{
    Ownership::replaceList(ReferenceList, list);
}
