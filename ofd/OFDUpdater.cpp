/*
 * Appends the objects of an edited model to XML files that already exist, through one DOM document
 * that each public file operation loads, changes and saves back to the same path. A page goes from
 * updatePage to updatePageBlock, which builds an element for each object and leaves the details to
 * the smaller helpers; resources and the document file are handled in one method each. The helpers
 * create their nodes in the shared document, so a file must have been loaded before they run. The
 * `changed` flag carries the news of an addition back to updatePage, which saves only when it is
 * set.
 */
#include "OFDUpdater.h"

#include "CT_Color.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "OFDAttributes.h"
#include "OFDContentWriter.h"
#include "OfdLog.h"
#include "PackageFile.h"
#include "PackageXml.h"
#include "Page.h"
#include "Res.h"
#include "TextCode.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace {
// Tells updatePage whether anything would be lost when the page file cannot take objects. Null
// layers are passed over, but the layer list itself must exist.
bool pageHoldsObjects(const Page *page)
{
    for (const CT_Layer *layer : qAsConst(*page->Layers)) {
        if (layer && OFDContentWriter::holdsObjects(layer))
            return true;
    }
    return false;
}

// The element text of a page block as the stream writer writes it, inside a root that declares the prefix.
QByteArray pageBlockText(const CT_PageBlock *block)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    // The wrapper carries the namespace declaration because the fragment is parsed on its own in
    // appendPageBlock, where an undeclared prefix would not be namespace-well-formed.
    xml.writeStartElement(QStringLiteral("ofd:Wrap"));
    xml.writeAttribute(QStringLiteral("xmlns:ofd"), PackageFile::nameSpace());
    xml.writeStartElement(QStringLiteral("ofd:PageBlock"));
    OFDContentWriter(xml).writePageBlock(block, false);
    // The two ends close the block and then the wrapper; the text must be a complete element
    // before it is parsed again.
    xml.writeEndElement();
    xml.writeEndElement();
    return text;
}
}

OFDUpdater::OFDUpdater() : changed(false)
{
}

bool OFDUpdater::updatePage(const QString &path, const Page *page)
{
    // updatePageBlock is public and sets the flag too, so a value left by a direct call must not
    // force a save of this page.
    changed = false;
    load(path);
    QDomElement pageElement = domDocument.firstChildElement(QStringLiteral("ofd:Page"));
    // A file that failed to load ends here as well, since load leaves an empty document. The
    // answer is true when the page has no objects to add, so an empty page does not count as a
    // failure.
    if (pageElement.isNull()) {
        qCWarning(lcOfd) << "can't find pageElement";
        return !pageHoldsObjects(page);
    }
    QDomElement content = pageElement.firstChildElement(QStringLiteral("ofd:Content"));
    // A missing content or layer element is made without setting `changed`: a page that then
    // receives no object is not saved merely for the new frame.
    if (content.isNull()) {
        content = append(pageElement, QStringLiteral("ofd:Content"));
        qCWarning(lcOfd) << "can't find contentElement";
    }
    QDomElement layer = content.firstChildElement(QStringLiteral("ofd:Layer"));
    if (layer.isNull()) {
        layer = append(content, QStringLiteral("ofd:Layer"));
        layer.setAttribute(QStringLiteral("ID"), QStringLiteral("3"));
        layer.setAttribute(QStringLiteral("Type"), QStringLiteral("Body"));
        qCWarning(lcOfd) << "can't find layerElement";
    }
    for (const CT_Layer *model : qAsConst(*page->Layers)) {
        if (model)
            updatePageBlock(model, layer);
    }
    if (!changed)
        return true;
    // Cleared before the save, so the flag is down again whether or not the save succeeds.
    changed = false;
    return PackageFile::saveDom(path, domDocument);
}

bool OFDUpdater::updateRes(const QString &path, const Res *res)
{
    qCDebug(lcOfd) << "Res Save multimedia";
    // With nothing to add the file is not even opened, so its absence is no failure in that case.
    if (res->Fonts->isEmpty() && res->MultiMedias->isEmpty())
        return true;
    load(path);
    QDomElement resElement = domDocument.firstChildElement(QStringLiteral("ofd:Res"));
    if (resElement.isNull()) {
        qCWarning(lcOfd) << "can't find resElement";
        return false;
    }
    if (!res->Fonts->isEmpty()) {
        qCDebug(lcOfd) << "Res Save fonts";
        // The existing list is reused and made only when there is something to put in it. Entries
        // are appended without comparing IDs with those in the file, so the model's lists must
        // hold just the new items.
        QDomElement fonts = child(resElement, QStringLiteral("ofd:Fonts"));
        for (const CT_Font *font : qAsConst(*res->Fonts)) {
            QDomElement element = append(fonts, QStringLiteral("ofd:Font"));
            element.setAttribute(QStringLiteral("ID"), QString::number(font->ID.id));
            element.setAttribute(QStringLiteral("Charset"), font->Charset);
            element.setAttribute(QStringLiteral("FamilyName"), font->FamilyName);
            element.setAttribute(QStringLiteral("FontName"), font->FontName);
        }
    }
    if (!res->MultiMedias->isEmpty()) {
        QDomElement medias = child(resElement, QStringLiteral("ofd:MultiMedias"));
        for (const CT_MultiMedia *media : qAsConst(*res->MultiMedias)) {
            QDomElement element = append(medias, QStringLiteral("ofd:MultiMedia"));
            element.setAttribute(QStringLiteral("ID"), QString::number(media->ID.id));
            element.setAttribute(QStringLiteral("Format"), media->Format);
            element.setAttribute(QStringLiteral("Type"), media->Type);
            // The text comes from mediaFileText, which OFDWriter::writeRes also uses for the names
            // of the media files it copies.
            append(element, QStringLiteral("ofd:MediaFile"))
                .appendChild(domDocument.createTextNode(mediaFileText(res, media)));
        }
    }
    return PackageFile::saveDom(path, domDocument);
}

bool OFDUpdater::addDocumentRes(const QString &path)
{
    load(path);
    const QDomElement document = domDocument.firstChildElement(QStringLiteral("ofd:Document"));
    if (document.isNull()) {
        qCWarning(lcOfd) << "can't find documentElement";
        return false;
    }
    QDomElement common = document.firstChildElement(QStringLiteral("ofd:CommonData"));
    if (common.isNull()) {
        qCWarning(lcOfd) << "can't find commonDataElement";
        return false;
    }
    // An entry that is already there stays, whatever file it names, and the document is not saved
    // again.
    if (!common.firstChildElement(QStringLiteral("ofd:DocumentRes")).isNull())
        return true;
    append(common, QStringLiteral("ofd:DocumentRes"))
        .appendChild(domDocument.createTextNode(QStringLiteral("DocumentRes.xml")));
    return PackageFile::saveDom(path, domDocument);
}

// New elements come out grouped by kind: texts, then paths, images and nested blocks, whatever
// their order was in the model. `layer` is passed by value, but a QDomElement is a handle to a
// shared node, so the additions reach the document.
bool OFDUpdater::updatePageBlock(const CT_PageBlock *block, QDomElement layer)
{
    for (const CT_Text *text : qAsConst(*block->TextObject)) {
        QDomElement element = append(layer, QStringLiteral("ofd:TextObject"));
        element.setAttribute(QStringLiteral("ID"), QString::number(text->ID.id));
        element.setAttribute(QStringLiteral("Boundary"), boxText(text->Boundary));
        element.setAttribute(QStringLiteral("Font"), QString::number(text->Font.id));
        element.setAttribute(QStringLiteral("Size"), shortNumber(text->Size));
        // The order of these two calls sets the order of the children: the fill colour comes
        // before the text code.
        updateGraphicUnitMemebers(text, element);
        updateTextObject(text, element);
        changed = true;
    }
    for (const CT_Path *path : qAsConst(*block->PathObject)) {
        QDomElement element = append(layer, QStringLiteral("ofd:PathObject"));
        element.setAttribute(QStringLiteral("ID"), QString::number(path->ID.id + 1));
        element.setAttribute(QStringLiteral("Boundary"), boxText(path->Boundary));
        element.setAttribute(QStringLiteral("LineWidth"), QStringLiteral("0.18"));
        updateGraphicUnitMemebers(path, element);
        updateAbbreviatedData(path, element);
        changed = true;
    }
    updateImages(block, layer);
    for (const CT_PageBlock *nested : qAsConst(*block->PageBlock)) {
        appendPageBlock(nested, layer);
        changed = true;
    }
    // This is the shared flag and not a result for this block alone: after a layer with one text,
    // a following empty layer also answers true.
    return changed;
}

void OFDUpdater::updateTextObject(const CT_Text *text, QDomElement element)
{
    if (!text->TextCodes || text->TextCodes->isEmpty())
        return;
    const TextCode *run = text->TextCodes->first();
    QDomElement code = append(element, QStringLiteral("ofd:TextCode"));
    // A delta array without values gets no attribute at all instead of an empty one.
    if (holdsValues(run->DeltaX))
        code.setAttribute(QStringLiteral("DeltaX"), run->DeltaX.text);
    if (holdsValues(run->DeltaY))
        code.setAttribute(QStringLiteral("DeltaY"), run->DeltaY.text);
    if (run->X > 0)
        code.setAttribute(QStringLiteral("X"), shortNumber(run->X));
    if (run->Y > 0)
        code.setAttribute(QStringLiteral("Y"), shortNumber(run->Y));
    code.appendChild(domDocument.createTextNode(run->Text));
}

void OFDUpdater::updateGraphicUnitMemebers(const CT_GraphicUnit *unit, QDomElement element)
{
    // An object without a fill colour of its own gets no colour element.
    if (unit->FillColor)
        append(element, QStringLiteral("ofd:FillColor")).setAttribute(QStringLiteral("Value"), unit->FillColor->Value.text);
}

void OFDUpdater::updateAbbreviatedData(const CT_Path *path, QDomElement element)
{
    if (!path->AbbreviatedData.isEmpty())
        append(element, QStringLiteral("ofd:AbbreviatedData"))
            .appendChild(domDocument.createTextNode(path->AbbreviatedData));
}

// A file that cannot be read or parsed leaves an empty document, which has none of the elements looked for.
void OFDUpdater::load(const QString &path)
{
    // Cleared first so that nothing of the previous file can be taken for this one, and again
    // after a failure to drop whatever the attempt left behind.
    domDocument.clear();
    if (!PackageFile::loadDom(path, domDocument))
        domDocument.clear();
}

QDomElement OFDUpdater::append(QDomElement parent, const QString &name)
{
    // The returned handle is the node now in the tree, so attributes and text set on it afterwards
    // end up in the saved file.
    return parent.appendChild(domDocument.createElement(name)).toElement();
}

QDomElement OFDUpdater::child(QDomElement parent, const QString &name)
{
    const QDomElement found = parent.firstChildElement(name);
    return found.isNull() ? append(parent, name) : found;
}

// Nested blocks go in through the stream writer's form of them, so that the page file keeps them.
void OFDUpdater::appendPageBlock(const CT_PageBlock *block, QDomElement layer)
{
    QDomDocument fragment;
    // A block whose text cannot be parsed is left out and the layer stays as it was.
    if (!PackageXml::load(pageBlockText(block), fragment))
        return;
    const QDomElement element = fragment.documentElement().firstChildElement(QStringLiteral("ofd:PageBlock"));
    // The element belongs to the temporary fragment, so a copy owned by the file's document is
    // inserted; `true` takes its whole subtree along.
    layer.appendChild(domDocument.importNode(element, true));
}

// An image the page file already holds (UpdateState 2) only gets its new box, on every element of its resource.
void OFDUpdater::updateImages(const CT_PageBlock *block, QDomElement layer)
{
    for (const CT_Image *image : qAsConst(*block->ImageObject)) {
        // An image marks the page for saving even when only a box is to be moved and no element is
        // added.
        changed = true;
        if (image->UpdateState == 2) {
            for (QDomElement element = layer.firstChildElement(QStringLiteral("ofd:ImageObject")); !element.isNull();
                 element = element.nextSiblingElement(QStringLiteral("ofd:ImageObject"))) {
                // Both sides must really have a resource ID before the numbers are compared, as a
                // missing one could otherwise match 0. With resource 12 and elements naming 12, 15
                // and 12, the first and the third get the new box.
                if (image->ResourceID.isNull || !element.hasAttribute(QStringLiteral("ResourceID"))
                    || element.attribute(QStringLiteral("ResourceID")).toLongLong() != image->ResourceID.id)
                    continue;
                element.removeAttribute(QStringLiteral("Boundary"));
                element.setAttribute(QStringLiteral("Boundary"), boxText(image->Boundary));
            }
            continue;
        }
        // In any other state the image is new to the file; its matrix is derived from the same box
        // as its boundary.
        QDomElement element = append(layer, QStringLiteral("ofd:ImageObject"));
        element.setAttribute(QStringLiteral("ID"), QString::number(image->ID.id));
        element.setAttribute(QStringLiteral("Boundary"), boxText(image->Boundary));
        element.setAttribute(QStringLiteral("ResourceID"), QString::number(image->ResourceID.id));
        element.setAttribute(QStringLiteral("CTM"), ctmText(image->Boundary));
    }
}
