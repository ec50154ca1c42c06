#ifndef RDOFDPAGECONTENT_H
#define RDOFDPAGECONTENT_H

#include <QHash>
#include <QList>

class CT_PageBlock;
class CT_TemplatePage;
class Document;
class Page;
class RdOfdConverter;
struct OfdDrawData;

// The drawing records of the pages of one document, in drawing order: the page's background
// templates, its layers, then its foreground templates. A template is converted once per document
// and its records copied for every page that draws it. One thread at a time.
class RdOfdPageContent
{
public:
    // Both must outlive the content.
    RdOfdPageContent(const Document* document, const RdOfdConverter& converter);
    ~RdOfdPageContent();

    // The records of the page's first OFDParser::kMaxPageObjects objects; they belong to the caller.
    QList<OfdDrawData*> records(const Page* page);
    // Whether the last page converted was drawn whole, nothing left out for want of budget.
    bool lastComplete() const;
    // How many templates have been converted so far.
    int templateConversions() const;

private:
    void addTemplates(const Page* page, bool foreground, QList<OfdDrawData*>& list);
    const QList<OfdDrawData*>& templateRecords(qint64 id);
    const CT_TemplatePage* findTemplate(qint64 id) const;
    void addPage(const Page* page, QList<OfdDrawData*>& list);
    void addByKind(const CT_PageBlock* block, QList<OfdDrawData*>& list);
    void addBlock(const CT_PageBlock* block, QList<OfdDrawData*>& list);
    // Takes one object of the page's budget; false once it is spent.
    bool take();

    const Document* m_document;
    const RdOfdConverter& m_converter;
    QHash<qint64, QList<OfdDrawData*>> m_templates; // owned records; empty for a missing template
    int m_conversions = 0;
    int m_budget = 0;       // objects the page being converted may still draw
    bool m_leftOut = false; // some of its objects were not drawn for want of budget
    bool m_complete = true;

    Q_DISABLE_COPY(RdOfdPageContent)
};

#endif
