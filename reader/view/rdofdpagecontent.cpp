/*
 * Gathers a page's drawing records in paint order, later ones lying over earlier ones. A call to
 * records sets a fresh budget and runs three passes that share it, so the foreground templates are
 * the first to lose objects when it runs out. Page objects go straight to the converter, while a
 * template's records are made on first use, kept under its id until destruction and handed out as
 * copies. Both ways run through addPage to addByKind and addBlock, which call each other for
 * nested blocks.
 */
#include "rdofdpagecontent.h"

#include "CT_CommonData.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_Path.h"
#include "CT_TemplatePage.h"
#include "CT_Text.h"
#include "Document.h"
#include "OFDParser.h"
#include "Page.h"
#include "ofddrawdata.h"
#include "rdlog.h"
#include "rdofdconverter.h"


namespace {
// Any other value, an empty one included, counts as background.
bool isForeground(const QString& zOrder)
{
    return zOrder == QLatin1String("Foreground");
}
}

RdOfdPageContent::RdOfdPageContent(const Document* document, const RdOfdConverter& converter)
    : m_document(document), m_converter(converter)
{
}

RdOfdPageContent::~RdOfdPageContent()
{
    for (const QList<OfdDrawData*>& records : qAsConst(m_templates))
        qDeleteAll(records);
}

QList<OfdDrawData*> RdOfdPageContent::records(const Page* page)
{
    QList<OfdDrawData*> list;
    m_complete = true;
    if (!page)
        return list;
    m_budget = OFDParser::kMaxPageObjects;
    m_leftOut = false;
    addTemplates(page, false, list);
    addPage(page, list);
    addTemplates(page, true, list);
    m_complete = !m_leftOut && !page->objectsLeftOut;
    return list;
}

bool RdOfdPageContent::lastComplete() const
{
    return m_complete;
}

int RdOfdPageContent::templateConversions() const
{
    return m_conversions;
}

// In reference order; a reference without its own ZOrder takes the template's, and Background by default.
void RdOfdPageContent::addTemplates(const Page* page, bool foreground, QList<OfdDrawData*>& list)
{
    for (const Page::TemplateRef& ref : page->Templates) {
        const CT_TemplatePage* entry = findTemplate(ref.TemplateID.id);
        const QString zOrder = ref.ZOrder.isEmpty() && entry ? entry->ZOrder : ref.ZOrder;
        if (isForeground(zOrder) != foreground)
            continue;
        for (const OfdDrawData* data : templateRecords(ref.TemplateID.id)) {
            if (!take())
                return;
            // The caller owns what it gets, so the kept record itself must not be handed out.
            list.append(data->copy());
        }
    }
}

const QList<OfdDrawData*>& RdOfdPageContent::templateRecords(qint64 id)
{
    auto known = m_templates.constFind(id);
    if (known != m_templates.constEnd())
        return *known;
    // This also stores an empty list for a missing template, so later pages find it and the
    // warning appears once for each id.
    QList<OfdDrawData*>& records = m_templates[id];
    const CT_TemplatePage* entry = findTemplate(id);
    if (entry && entry->Content) {
        // A template is converted whole, once; its pages spend their budget on its copies.
        const int budget = m_budget;
        const bool leftOut = m_leftOut;
        m_budget = OFDParser::kMaxPageObjects;
        // Only the template's layers are converted. Templates it refers to itself are not
        // followed, so the hash does not change while records refers to one of its entries.
        addPage(entry->Content, records);
        m_budget = budget;
        m_leftOut = leftOut;
        ++m_conversions;
    } else {
        qCWarning(lcReader) << "A page refers to a template the document does not hold:" << id;
    }
    return records;
}

const CT_TemplatePage* RdOfdPageContent::findTemplate(qint64 id) const
{
    if (!m_document || !m_document->CommonData)
        return nullptr;
    for (const CT_TemplatePage* entry : qAsConst(*m_document->CommonData->TemplatePages)) {
        if (entry && !entry->ID.isNull && entry->ID.id == id)
            return entry;
    }
    return nullptr;
}

void RdOfdPageContent::addPage(const Page* page, QList<OfdDrawData*>& list)
{
    if (!page->Layers)
        return;
    for (const CT_Layer* layer : *page->Layers) {
        if (layer)
            addByKind(layer, list);
    }
}

// Within a layer texts lie over images over paths; its page blocks follow, each in its file order.
void RdOfdPageContent::addByKind(const CT_PageBlock* block, QList<OfdDrawData*>& list)
{
    for (const CT_Path* path : *block->PathObject) {
        // A null object also costs one, though the converter adds no record for it.
        if (!take())
            return;
        m_converter.drawCtPath(path, list);
    }
    for (const CT_Image* image : *block->ImageObject) {
        if (!take())
            return;
        m_converter.drawCtImage(image, list);
    }
    for (const CT_Text* text : *block->TextObject) {
        if (!take())
            return;
        m_converter.drawCtText(text, list);
    }
    for (const CT_PageBlock* nested : *block->PageBlock) {
        if (nested)
            addBlock(nested, list);
    }
}

// The reader bounds how deep blocks nest. A block without a file order is drawn like a layer.
void RdOfdPageContent::addBlock(const CT_PageBlock* block, QList<OfdDrawData*>& list)
{
    if (block->Order.isEmpty()) {
        addByKind(block, list);
        return;
    }
    for (const CT_PageBlock::Entry& entry : block->Order) {
        // A nested block costs nothing itself; its objects are charged as they are reached.
        if (entry.kind != CT_Base::Kind::PageBlock && !take())
            return;
        switch (entry.kind) {
        case CT_Base::Kind::Text:
            m_converter.drawCtText(block->TextObject->value(entry.index), list);
            break;
        case CT_Base::Kind::Path:
            m_converter.drawCtPath(block->PathObject->value(entry.index), list);
            break;
        case CT_Base::Kind::Image:
            m_converter.drawCtImage(block->ImageObject->value(entry.index), list);
            break;
        case CT_Base::Kind::PageBlock:
            if (const CT_PageBlock* nested = block->PageBlock->value(entry.index))
                addBlock(nested, list);
            break;
        default:
            break;
        }
    }
}

bool RdOfdPageContent::take()
{
    // Only a request beyond the budget sets the flag: with 3 left, three objects fit and nothing
    // is marked, and a fourth marks the page.
    if (m_budget == 0) {
        m_leftOut = true;
        return false;
    }
    --m_budget;
    return true;
}
