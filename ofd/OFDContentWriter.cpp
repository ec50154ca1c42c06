/*
 * Writes pages, resources, document information and common data as OFD elements to an XML stream
 * that the caller supplies. Most methods fill an element that is already open, whereas
 * writeDocInfo() and writeCommonData() open and close their own. Inside an element the order is
 * fixed: the ID, the other attributes from getAttributes(), then child elements and text, because
 * the stream takes attributes only while the start tag is still open. Pages descend through layers
 * and blocks to single objects. Missing required values are logged and writing goes on.
 */
#include "OFDContentWriter.h"

#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "OFDAttributes.h"
#include "OfdLog.h"
#include "Page.h"
#include "Res.h"
#include "TextCode.h"

#include <QStringList>
#include <QXmlStreamWriter>

#include <functional>

namespace {
void writeBox(QXmlStreamWriter &xml, const QString &name, const ST_Box &box)
{
    // A null box produces no element at all.
    if (!box.isNull)
        xml.writeTextElement(name, boxText(box));
}

// One group element per kind of resource the list has, each element filled by `write`.
template <class T>
void writeGroup(QXmlStreamWriter &xml, const QVector<T *> &items, const char *group, const char *element,
                const std::function<void(int)> &write)
{
    // Returning early avoids an empty group element.
    if (items.isEmpty())
        return;
    xml.writeStartElement(QLatin1String(group));
    for (int i = 0; i < items.size(); ++i) {
        xml.writeStartElement(QLatin1String(element));
        // The callback runs with the element just opened, so it has to write attributes before
        // children. It gets the index rather than the item, which lets a caller look up a second
        // list in parallel.
        write(i);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}
}

OFDContentWriter::OFDContentWriter(QXmlStreamWriter &xml) : xml(xml)
{
}

// Looks one level deep only: a layer whose sole content is a nested block counts as holding
// objects even if that block is empty.
bool OFDContentWriter::holdsObjects(const CT_PageBlock *block)
{
    return !block->TextObject->isEmpty() || !block->PathObject->isEmpty() || !block->ImageObject->isEmpty()
           || !block->PageBlock->isEmpty();
}

// Adds area, page resources and content, in that order, to the page element the caller has opened.
void OFDContentWriter::writePage(const Page *page)
{
    if (page->Area) {
        xml.writeStartElement(QStringLiteral("ofd:Area"));
        writePageArea(page->Area);
        xml.writeEndElement();
    }
    for (const ST_Loc &loc : qAsConst(*page->PageRes))
        xml.writeTextElement(QStringLiteral("ofd:PageRes"), loc.relativePath);
    // A page without layers gets no ofd:Content element.
    if (page->Layers->isEmpty())
        return;
    xml.writeStartElement(QStringLiteral("ofd:Content"));
    for (const CT_Layer *layer : qAsConst(*page->Layers)) {
        // Null layers and layers without objects are dropped from the output.
        if (!layer || !holdsObjects(layer))
            continue;
        xml.writeStartElement(QStringLiteral("ofd:Layer"));
        writeBase(layer);
        xml.writeAttributes(getAttributes(layer));
        // The flag tells the block writer that the ID is already on this element; writing it again
        // would duplicate the attribute.
        writePageBlock(layer, true);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void OFDContentWriter::writePageArea(const CT_PageArea *area)
{
    // Only the physical box is required; the others are left out silently when null.
    if (area->PhysicalBox.isNull)
        qCWarning(lcOfd) << "CT_PageArea类型数据缺少必要的成员PhysicalBox";
    writeBox(xml, QStringLiteral("ofd:PhysicalBox"), area->PhysicalBox);
    writeBox(xml, QStringLiteral("ofd:ApplicationBox"), area->ApplicationBox);
    writeBox(xml, QStringLiteral("ofd:ContentBox"), area->ContentBox);
    writeBox(xml, QStringLiteral("ofd:BleedBox"), area->BleedBox);
}

// Writes the objects by kind, texts first, then paths, images and nested blocks, and in list order
// within each kind. The list entries must not be null.
void OFDContentWriter::writePageBlock(const CT_PageBlock *block, bool isLayer)
{
    // A nested block writes its own ID here, while for a layer writePage() has already done so.
    if (!isLayer)
        writeBase(block);
    for (const CT_Text *text : qAsConst(*block->TextObject)) {
        xml.writeStartElement(QStringLiteral("ofd:TextObject"));
        writeTextObject(text);
        xml.writeEndElement();
    }
    for (const CT_Path *path : qAsConst(*block->PathObject)) {
        xml.writeStartElement(QStringLiteral("ofd:PathObject"));
        writePathObject(path);
        xml.writeEndElement();
    }
    for (const CT_Image *image : qAsConst(*block->ImageObject)) {
        xml.writeStartElement(QStringLiteral("ofd:ImageObject"));
        writeImageObject(image);
        xml.writeEndElement();
    }
    for (const CT_PageBlock *nested : qAsConst(*block->PageBlock)) {
        xml.writeStartElement(QStringLiteral("ofd:PageBlock"));
        // Recursion goes as deep as the blocks are nested and ends at a block that has none
        // inside.
        writePageBlock(nested, false);
        xml.writeEndElement();
    }
}

void OFDContentWriter::writeTextObject(const CT_Text *text)
{
    // Both attribute sets must come before the colours, since the first child element closes the
    // start tag.
    writeGraphicUnitAttributes(text);
    xml.writeAttributes(getAttributes(text));
    writeGraphicUnitMemebers(text);
    // Attributes and colours are already out at this point; the caller closes the element, so the
    // XML stays well formed after the early return.
    if (!text->TextCodes || text->TextCodes->isEmpty()) {
        qCWarning(lcOfd) << "CT_Text类型数据缺少必要的成员TextObject";
        return;
    }
    for (const TextCode *code : qAsConst(*text->TextCodes)) {
        xml.writeStartElement(QStringLiteral("ofd:TextCode"));
        xml.writeAttributes(getAttributes(code));
        // The stream escapes markup characters, so the raw text can be passed.
        xml.writeCharacters(code->Text);
        xml.writeEndElement();
    }
}

void OFDContentWriter::writePathObject(const CT_Path *path)
{
    writeGraphicUnitAttributes(path);
    xml.writeAttributes(getAttributes(path));
    writeGraphicUnitMemebers(path);
    // Only null counts as missing; empty path data still gives an empty element.
    if (path->AbbreviatedData.isNull())
        qCWarning(lcOfd) << "CT_Path类型数据缺少必要的成员AbbreviatedData";
    else
        xml.writeTextElement(QStringLiteral("ofd:AbbreviatedData"), path->AbbreviatedData);
}

void OFDContentWriter::writeImageObject(const CT_Image *image)
{
    writeGraphicUnitAttributes(image);
    xml.writeAttributes(getAttributes(image));
    writeGraphicUnitMemebers(image);
}

void OFDContentWriter::writeGraphicUnitAttributes(const CT_GraphicUnit *unit)
{
    writeBase(unit);
    // The pointer type selects the overload with the attributes common to graphic objects; each
    // object writer adds its own afterwards.
    xml.writeAttributes(getAttributes(unit));
}

// Adds child elements, so it may be called only after the last attribute of the object.
void OFDContentWriter::writeGraphicUnitMemebers(const CT_GraphicUnit *unit)
{
    if (unit->FillColor)
        writeColorElement("ofd:FillColor", unit->FillColor);
    if (unit->StrokeColor) {
        writeColorElement("ofd:StrokeColor", unit->StrokeColor);
    }
}

void OFDContentWriter::writeColor(const CT_Color *color)
{
    xml.writeAttributes(getAttributes(color));
}

void OFDContentWriter::writeColorSpace(const CT_ColorSpace *space)
{
    writeBase(space);
    xml.writeAttributes(getAttributes(space));
}

void OFDContentWriter::writeDrawParam(const CT_DrawParam *param)
{
    writeBase(param);
    xml.writeAttributes(getAttributes(param));
    // A colour is written only when its flag is set and the pointer is not null.
    if (param->hasFillColor && param->FillColor)
        writeColorElement("ofd:FillColor", param->FillColor);
    if (param->hasStrokeColor && param->StrokeColor)
        writeColorElement("ofd:StrokeColor", param->StrokeColor);
}

void OFDContentWriter::writeFont(const CT_Font *font)
{
    writeBase(font);
    xml.writeAttributes(getAttributes(font));
}

// Writes attributes only; writeResourceLists() adds the ofd:MediaFile child after this call.
void OFDContentWriter::writeMultiMedia(const CT_MultiMedia *media)
{
    writeBase(media);
    xml.writeAttributes(getAttributes(media));
}

void OFDContentWriter::writeDocInfo(const CT_DocInfo *info)
{
    // Pairs each element name with the member that holds its text. The order of the rows is the
    // order of the elements, and a further text field needs only another row.
    static const struct
    {
        const char *name;
        QString CT_DocInfo::*field;
    } kFields[] = {
        {"ofd:DocID", &CT_DocInfo::DocID},       {"ofd:Title", &CT_DocInfo::Title},
        {"ofd:Author", &CT_DocInfo::Author},     {"ofd:Subject", &CT_DocInfo::Subject},
        {"ofd:Abstract", &CT_DocInfo::Abstract}, {"ofd:CreationDate", &CT_DocInfo::CreationDate},
        {"ofd:ModDate", &CT_DocInfo::ModDate},   {"ofd:DocUsage", &CT_DocInfo::DocUsage},
        {"ofd:Creator", &CT_DocInfo::Creator},   {"ofd:CreatorVersion", &CT_DocInfo::CreatorVersion},
    };
    xml.writeStartElement(QStringLiteral("ofd:DocInfo"));
    // A missing DocID is just logged; the loop below then skips it like any other null field.
    if (info->DocID.isNull())
        qCWarning(lcOfd) << "DocInfo类型数据缺少必要的成员DocID";
    for (const auto &field : kFields) {
        // Null fields are skipped, but an empty text is written as an empty element.
        if (!(info->*field.field).isNull())
            xml.writeTextElement(QLatin1String(field.name), info->*field.field);
    }
    if (info->CustomDatas && !info->CustomDatas->isEmpty()) {
        xml.writeStartElement(QStringLiteral("ofd:CustomDatas"));
        for (const QStringList &data : qAsConst(*info->CustomDatas)) {
            xml.writeStartElement(QStringLiteral("ofd:CustomData"));
            // value() gives an empty string when the entry is too short, so an entry with just a
            // name is written with that name and no content.
            xml.writeAttribute(QStringLiteral("Name"), data.value(0));
            xml.writeCharacters(data.value(1));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void OFDContentWriter::writeCommonData(const CT_CommonData *common)
{
    xml.writeStartElement(QStringLiteral("ofd:CommonData"));
    if (common->MaxUnitID.isNull)
        qCWarning(lcOfd) << "CT_CommonData类型数据缺少必要的成员MaxUnitID";
    else
        xml.writeTextElement(QStringLiteral("ofd:MaxUnitID"), QString::number(common->MaxUnitID.id));
    // Without a page area the element is left out and the gap is logged; the resource locations
    // still follow.
    if (common->PageArea) {
        xml.writeStartElement(QStringLiteral("ofd:PageArea"));
        writePageArea(common->PageArea);
        xml.writeEndElement();
    } else {
        qCWarning(lcOfd) << "CT_CommonData类型数据缺少必要的成员PageArea";
    }
    for (const ST_Loc &loc : qAsConst(*common->PublicRes))
        xml.writeTextElement(QStringLiteral("ofd:PublicRes"), loc.relativePath);
    for (const ST_Loc &loc : qAsConst(*common->DocumentRes))
        xml.writeTextElement(QStringLiteral("ofd:DocumentRes"), loc.relativePath);
    xml.writeEndElement();
}

// mediaFiles runs parallel to res->MultiMedias: text i belongs to medium i. The groups come out as
// colour spaces, draw parameters, fonts and multimedia, and empty ones are left out.
void OFDContentWriter::writeResourceLists(const Res *res, const QStringList &mediaFiles)
{
    if (!res->ColorSpaces->isEmpty())
        qCDebug(lcOfd) << "Res Save colorspaces";
    writeGroup(xml, *res->ColorSpaces, "ofd:ColorSpaces", "ofd:ColorSpace",
               [&](int i) { writeColorSpace(res->ColorSpaces->at(i)); });
    if (!res->DrawParams->isEmpty())
        qCDebug(lcOfd) << "Res save drawparams";
    writeGroup(xml, *res->DrawParams, "ofd:DrawParams", "ofd:DrawParam",
               [&](int i) { writeDrawParam(res->DrawParams->at(i)); });
    if (!res->Fonts->isEmpty())
        qCDebug(lcOfd) << "Res Save fonts";
    writeGroup(xml, *res->Fonts, "ofd:Fonts", "ofd:Font", [&](int i) { writeFont(res->Fonts->at(i)); });
    if (!res->MultiMedias->isEmpty())
        qCDebug(lcOfd) << "Res Save multimedia";
    writeGroup(xml, *res->MultiMedias, "ofd:MultiMedias", "ofd:MultiMedia", [&](int i) {
        writeMultiMedia(res->MultiMedias->at(i));
        // An index beyond the end of mediaFiles gives an empty element instead of failing.
        xml.writeTextElement(QStringLiteral("ofd:MediaFile"), mediaFiles.value(i));
    });
}

// Has to run directly after the start of the element, as the ID is an attribute. A null ID is
// logged and left out.
void OFDContentWriter::writeBase(const CT_Base *object)
{
    if (object->ID.isNull)
        qCWarning(lcOfd) << "CT_Base类型数据缺少必要的属性ID";
    else
        xml.writeAttribute(QStringLiteral("ID"), QString::number(object->ID.id));
}

void OFDContentWriter::writeColorElement(const char *name, const CT_Color *color)
{
    // The stream keeps an empty element's tag open until the next item is written, so writeColor()
    // can still add attributes. No end call is needed; one here would close the parent.
    xml.writeEmptyElement(QLatin1String(name));
    writeColor(color);
}
