/*
 * Turns model objects into the attribute lists that go on their XML elements. Each getAttributes()
 * overload appends in the order the attributes will appear, using small helpers that decide
 * whether a value is written, skipped or logged as missing. The overload is picked by the static
 * type of the pointer, so a text, path or image object needs two calls: one through CT_GraphicUnit
 * for the common attributes and one through its own type. Numbers pass through shortNumber() or
 * QString::number(), and nothing here changes the model.
 */
#include "OFDAttributes.h"

#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_GraphicUnit.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "OFD.h"
#include "OfdLog.h"
#include "PackagePath.h"
#include "Res.h"
#include "ST_Array.h"
#include "ST_Box.h"
#include "TextCode.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace {
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

bool differs(double value, double from, double margin)
{
    return std::fabs(value - from) > margin;
}

void addIfSet(QXmlStreamAttributes &attributes, const QString &name, const ST_ID &id)
{
    // The null flag decides, not the number, so an ID of 0 that is set is still written.
    if (!id.isNull)
        attributes.append(name, QString::number(id.id));
}

void addIfNotEmpty(QXmlStreamAttributes &attributes, const QString &name, const QString &text)
{
    // Null and empty texts are both left out.
    if (!text.isEmpty())
        attributes.append(name, text);
}

void addIfTrue(QXmlStreamAttributes &attributes, const QString &name, bool flag)
{
    if (flag)
        attributes.append(name, kTrue);
}

void addArray(QXmlStreamAttributes &attributes, const QString &name, const ST_Array &array)
{
    if (holdsValues(array))
        attributes.append(name, array.text);
}

void addRequired(QXmlStreamAttributes &attributes, const QString &name, const QString &text, const char *missing)
{
    // Only a null text counts as missing; an empty one is written as an empty attribute.
    if (text.isNull())
        qCWarning(lcOfd) << missing;
    else
        attributes.append(name, text);
}
}

QString shortNumber(double value)
{
    // For example 210.0 gives 210, 1.0/3 gives 0.333333 and 1234567.0 gives 1.23457e+06.
    return QString::number(value, 'g', 6);
}

// An A4 box at the origin gives "0 0 210 297". The null flag is not looked at here, so callers
// test it first.
QString boxText(const ST_Box &box)
{
    QStringList numbers;
    for (const double value : {box.x, box.y, box.width, box.height})
        numbers << shortNumber(value);
    return numbers.join(QLatin1Char(' '));
}

QString ctmText(const ST_Box &box)
{
    // A box 50 wide and 30 high gives "50 0 0 30 0 0"; its x and y play no part.
    return QStringLiteral("%1 0 0 %2 0 0").arg(shortNumber(box.width), shortNumber(box.height));
}

bool holdsValues(const ST_Array &array)
{
    return !array.text.isEmpty();
}

QString mediaFileText(const Res *res, const CT_MultiMedia *media)
{
    const QString &file = media->MediaFile;
    // A relative text is returned unchanged.
    if (!QDir::isAbsolutePath(file))
        return file;
    const QString base = res->BaseLoc.absolutePath;
    // Both paths are cleaned before the relative path is formed, so that differences in spelling
    // do not matter. With base /p/Res and file /p/Res/img/a.png the result is img/a.png.
    if (QDir::isAbsolutePath(base) && PackagePath::contains(PackagePath::cleaned(base), file))
        return QDir(PackagePath::cleaned(base)).relativeFilePath(PackagePath::cleaned(file));
    // With no absolute base around the file, only its name is kept: /tmp/a.png becomes a.png.
    return QFileInfo(file).fileName();
}

QXmlStreamAttributes getAttributes(const OFD *ofd)
{
    QXmlStreamAttributes attributes;
    addRequired(attributes, QStringLiteral("DocType"), ofd->DocType, "OFD类型数据缺少必要的属性DocType");
    addRequired(attributes, QStringLiteral("Version"), ofd->Version, "OFD类型数据缺少必要的属性Version");
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_ColorSpace *space)
{
    QXmlStreamAttributes attributes;
    addRequired(attributes, QStringLiteral("Type"), space->Type, "CT_ColorSpace类型数据缺少必要的属性Type");
    // 8 bits is the default, so only other depths are written.
    if (space->BitsPerComponent != 8)
        attributes.append(QStringLiteral("BitsPerComponent"), QString::number(space->BitsPerComponent));
    if (!space->Profile.absolutePath.isEmpty())
        attributes.append(QStringLiteral("Profile"), space->Profile.relativePath);
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_DrawParam *param)
{
    QXmlStreamAttributes attributes;
    addIfSet(attributes, QStringLiteral("Relative"), param->Relative);
    // The default width of 0.353 is left out; 0.5 is written as 0.5.
    if (differs(param->LineWidth, 0.353, 1e-7))
        attributes.append(QStringLiteral("LineWidth"), shortNumber(param->LineWidth));
    // Left out both for the default Miter and for an empty text, so an unset join adds no
    // attribute. Cap works the same way with Butt.
    if (param->Join != QLatin1String("Miter"))
        addIfNotEmpty(attributes, QStringLiteral("Join"), param->Join);
    if (param->Cap != QLatin1String("Butt"))
        addIfNotEmpty(attributes, QStringLiteral("Cap"), param->Cap);
    // The absolute value lets negative offsets through while leaving out those that are
    // practically 0.
    if (std::fabs(param->DashOffset) > 1e-7)
        attributes.append(QStringLiteral("DashOffset"), shortNumber(param->DashOffset));
    addArray(attributes, QStringLiteral("DashPattern"), param->DashPattern);
    if (differs(param->MiterLimit, 3.528, 1e-7))
        attributes.append(QStringLiteral("MiterLimit"), shortNumber(param->MiterLimit));
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Font *font)
{
    QXmlStreamAttributes attributes;
    // An empty name is reported like a null one, and the helper below then leaves the attribute
    // out.
    if (font->FontName.isEmpty())
        qCWarning(lcOfd) << "CT_Font类型数据缺少必要的属性FontName";
    addIfNotEmpty(attributes, QStringLiteral("FontName"), font->FontName);
    addIfNotEmpty(attributes, QStringLiteral("FamilyName"), font->FamilyName);
    if (font->Charset != QLatin1String("GB18030"))
        addIfNotEmpty(attributes, QStringLiteral("Charset"), font->Charset);
    addIfTrue(attributes, QStringLiteral("Italic"), font->Italic);
    addIfTrue(attributes, QStringLiteral("Bold"), font->Bold);
    addIfTrue(attributes, QStringLiteral("Serif"), font->Serif);
    addIfTrue(attributes, QStringLiteral("FixedWidth"), font->FixedWidth);
    return attributes;
}

// Covers the attributes only; the media file is a child element, with its text coming from
// mediaFileText().
QXmlStreamAttributes getAttributes(const CT_MultiMedia *media)
{
    QXmlStreamAttributes attributes;
    addIfNotEmpty(attributes, QStringLiteral("Format"), media->Format);
    addIfNotEmpty(attributes, QStringLiteral("Type"), media->Type);
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Layer *layer)
{
    QXmlStreamAttributes attributes;
    // Written without a test, so the attribute is present even when the type is empty.
    attributes.append(QStringLiteral("Type"), layer->Type);
    addIfSet(attributes, QStringLiteral("DrawParam"), layer->DrawParam);
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_GraphicUnit *unit)
{
    QXmlStreamAttributes attributes;
    // A missing box is logged and the remaining attributes are still written.
    if (unit->Boundary.isNull)
        qCWarning(lcOfd) << "CT_GraphicUnit类型数据缺少必要的属性Boundary";
    else
        attributes.append(QStringLiteral("Boundary"), boxText(unit->Boundary));
    addIfNotEmpty(attributes, QStringLiteral("Name"), unit->Name);
    if (!unit->Visible)
        attributes.append(QStringLiteral("Visible"), kFalse);
    addIfSet(attributes, QStringLiteral("DrawParam"), unit->DrawParam);
    // Zero, negative and tiny widths count as not set. Unlike in a draw parameter, 0.353 is not
    // left out here, so a unit with that width states it.
    if (unit->LineWidth > 0.001)
        attributes.append(QStringLiteral("LineWidth"), shortNumber(unit->LineWidth));
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Color *color)
{
    QXmlStreamAttributes attributes;
    addArray(attributes, QStringLiteral("Value"), color->Value);
    // A separate flag marks the index as set, because 0 is itself a usable index.
    if (color->hasIndex)
        attributes.append(QStringLiteral("Index"), QString::number(color->Index));
    addIfSet(attributes, QStringLiteral("ColorSpace"), color->ColorSpace);
    // 255, fully opaque, is the default.
    if (color->Alpha != 255)
        attributes.append(QStringLiteral("Alpha"), QString::number(color->Alpha));
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Text *text)
{
    QXmlStreamAttributes attributes;
    if (text->Font.isNull)
        qCWarning(lcOfd) << "CT_Text类型数据缺少必要的属性Font";
    addIfSet(attributes, QStringLiteral("Font"), text->Font);
    attributes.append(QStringLiteral("Size"), shortNumber(text->Size));
    addIfTrue(attributes, QStringLiteral("Stroke"), text->Stroke);
    // Text is filled and not stroked by default, so Stroke is written only when true and Fill only
    // when false.
    if (!text->Fill)
        attributes.append(QStringLiteral("Fill"), kFalse);
    if (differs(text->HScale, 1, 1e-8))
        attributes.append(QStringLiteral("HScale"), shortNumber(text->HScale));
    if (text->ReadDirection != 0)
        attributes.append(QStringLiteral("ReadDirection"), QString::number(text->ReadDirection));
    if (text->Weight != 400)
        attributes.append(QStringLiteral("Weight"), QString::number(text->Weight));
    addIfTrue(attributes, QStringLiteral("Italic"), text->Italic);
    return attributes;
}

QXmlStreamAttributes getAttributes(const TextCode *code)
{
    QXmlStreamAttributes attributes;
    // Both coordinates are written even when they are 0.
    attributes.append(QStringLiteral("X"), shortNumber(code->X));
    attributes.append(QStringLiteral("Y"), shortNumber(code->Y));
    addArray(attributes, QStringLiteral("DeltaX"), code->DeltaX);
    addArray(attributes, QStringLiteral("DeltaY"), code->DeltaY);
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Path *path)
{
    QXmlStreamAttributes attributes;
    // The defaults are the reverse of those for text: a path is stroked and not filled unless the
    // attributes say otherwise.
    if (!path->Stroke)
        attributes.append(QStringLiteral("Stroke"), kFalse);
    addIfTrue(attributes, QStringLiteral("Fill"), path->Fill);
    if (path->Rule != QLatin1String("NonZero"))
        addIfNotEmpty(attributes, QStringLiteral("Rule"), path->Rule);
    return attributes;
}

QXmlStreamAttributes getAttributes(const CT_Image *image)
{
    QXmlStreamAttributes attributes;
    // A null ID is only logged here; addIfSet() is what leaves the attribute out.
    if (image->ResourceID.isNull)
        qCWarning(lcOfd) << "CT_Image类型数据缺少必要的属性ResourceID";
    addIfSet(attributes, QStringLiteral("ResourceID"), image->ResourceID);
    addIfSet(attributes, QStringLiteral("Substitution"), image->Substitution);
    // Derived from the size of the box at the time of writing, so changing the boundary changes
    // the matrix too.
    attributes.append(QStringLiteral("CTM"), ctmText(image->Boundary));
    return attributes;
}
