/*
 * Hands the parent to QObject, which then owns the unit.
 */
#include "mintextunit.h"

MinTextUnit::MinTextUnit(QObject* parent)
    : QObject(parent)
{
}
