/*
 * Builds a colour space resource and restricts its type to a fixed set.
 */
#include "CT_ColorSpace.h"

#include "InvalidValueException.h"

CT_ColorSpace::CT_ColorSpace(const QString &type, const QString &profile) : CT_Base(ClassKind)
{
    setType(type);
    if (!profile.isNull())
        Profile = ST_Loc(QStringLiteral("Profile"), profile);
}

void CT_ColorSpace::setType(const QString &type)
{
    // Null means no type; an empty string or "rgb" throws before Type changes.
    if (!type.isNull() && type != QLatin1String("Gray") && type != QLatin1String("RGB")
        && type != QLatin1String("CMYK"))
        throw InvalidValueException(QStringLiteral("新建CT_ColorSpace对象时Type属性使用了无效的值： ") + type);
    Type = type;
}
