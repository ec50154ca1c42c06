/*
 * Turns a parsed OFD package into a passage of pages for the editor. For each page, ofd_to_doc has
 * buildDocPage add a page to the passage and draw its layers into a transparent image, which is
 * saved as a PNG; stamps of the signatures are then placed as blocks. Paths, images and texts take
 * one route: the record converter turns an object into draw records, and paintRecords paints and
 * frees them. The package pointer and the converter bound to its ID table are shared state, so
 * ofd_to_doc must run first for fonts, colours and seals to resolve. Exceptions are caught and
 * logged, leaving a partly built result.
 */
#include "ofd_docconvertor.h"

#include "docblock.h"
#include "docpassage.h"
#include "docsealblock.h"
#include "doctextblock.h"
#include "ofddrawdata.h"
#include "rdofdconverter.h"
#include "rdofdrecordpainter.h"
#include "rdofdtextlayout.h"
#include "rdpkidelegate.h"
#include "rdparseofd.h"
#include "rdprivatefolder.h"

#include "CT_DocInfo.h"
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "Page.h"
#include "Pages.h"
#include "Signature.h"
#include "Signatures.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "WorkRoot.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {
const int kVisiblePages = 12;
// An index from 0, so the first later page is page 11.
const int kFirstLaterPage = 10;
const int kBoldFrom = 500;
// Bold and normal on the weight scale of Qt 5, which isn't the 100 to 900 scale of the incoming
// weights.
const int kBold = 75;
const int kNormal = 50;
const double kLineHeightPerDeltaY = 4;
const double kFullSpacing = 100;
const int kSealPixelsPerMm = 4;

// Null for a null or an empty list; the first entry may itself be null, so callers test the result
// either way.
template <class T>
T* firstOf(const QVector<T*>* list)
{
    return list && !list->isEmpty() ? list->first() : nullptr;
}

bool isUsableLength(double mm)
{
    // The finite test rejects infinity, which would pass the comparison with 0.
    return std::isfinite(mm) && mm > 0;
}

bool fitsImage(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= OFD_DocConvertor::kMaxImageSide
           && size.height() <= OFD_DocConvertor::kMaxImageSide;
}

// A page without a physical box, or with a side that is zero, negative or not finite, gets the
// default size of DocPage.
DocPage* newPage(const Page* page)
{
    const CT_PageArea* area = page ? page->Area : nullptr;
    const ST_Box* box = area && !area->PhysicalBox.isNull ? &area->PhysicalBox : nullptr;
    if (box && isUsableLength(box->width) && isUsableLength(box->height))
        return new DocPage(box->width, box->height, 1.0, nullptr);
    return new DocPage(nullptr);
}

bool hasPageNumber(DocPassage* passage, int number)
{
    for (const DocPage* page : qAsConst(*passage->getPages())) {
        if (page->getCurrentPageNo() == number)
            return true;
    }
    return false;
}

// No margins anywhere: the first line starts at the frame's top left.
void clearMargins(QTextDocument* document, QTextBlockFormat& blockFormat)
{
    document->setDocumentMargin(0);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    document->rootFrame()->setFrameFormat(root);
    blockFormat.setTopMargin(0);
    blockFormat.setBottomMargin(0);
    blockFormat.setLeftMargin(0);
    blockFormat.setRightMargin(0);
}

// The ascent of the first line as laid out, fallback fonts included: a line of Chinese text in a
// Latin font rises higher than that font alone.
double firstAscent(QTextDocument* document, const QFont& font)
{
    // Called for its effect: it makes the layout process the first block. Without it the block
    // might have no line to measure yet.
    document->documentLayout()->blockBoundingRect(document->firstBlock());
    const QTextLayout* layout = document->firstBlock().layout();
    const QTextLine line = layout ? layout->lineAt(0) : QTextLine();
    return line.isValid() ? line.ascent() : QFontMetricsF(font).ascent();
}

// The letter spacing in percent: an advance of 0.6 gives 60, while 1 and above give the full 100.
double spacingOf(double advance)
{
    return advance < 1 ? advance * kFullSpacing : kFullSpacing;
}
}

OFD_DocConvertor::OFD_DocConvertor()
    : QObject(nullptr)
{
}

OFD_DocConvertor::~OFD_DocConvertor() = default;

DocPassage* OFD_DocConvertor::ofd_to_doc(QSharedPointer<OFD> model)
{
    DocPassage* passage = ofd_to_doc(model.data());
    // The passage gets a share in the package here. With the overload for a plain pointer, keeping
    // the package alive is up to the caller.
    if (passage)
        passage->holdPackage(model);
    return passage;
}

DocPassage* OFD_DocConvertor::ofd_to_doc(OFD* model)
{
    if (!model)
        return nullptr;
    ofd = model;
    // The converter holds the ID table of the package it was made for; one kept from an earlier
    // call would look up resources in the wrong package.
    converter.reset();
    auto* passage = new DocPassage;
    passage->setVisible(false);
    try {
        passage->version = ofd->Version;
        passage->docType = ofd->DocType;
        if (const DocBody* body = firstOf(ofd->DocBodys)) {
            if (body->DocInfo)
                passage->setDocInfo(*body->DocInfo);
            passage->setSignatureInfo(body->Signatures);
        }
        Document* doc = document();
        if (doc && doc->PublicResources) {
            for (Res* res : qAsConst(*doc->PublicResources))
                passage->setPublicRes(res);
        }
        // Set before the pages are built, because buildDocPage saves its images there.
        passage->setPageImgPath(pageImageFolder());
        // A package unpacked into the working root is the document's working folder, where seals
        // are signed and pictures saved; nothing is written into a package elsewhere.
        passage->setCurrTempPath(packageFolder());
        Signatures* signatures = firstOf(ofd->SignatureLists);
        const QVector<Page*>* pages = doc && doc->Pages ? doc->Pages->PageList : nullptr;
        int built = 0;
        for (int i = 0; pages && i < pages->size(); ++i) {
            qDebug() << "build Page" << i;
            DocPage* page = buildDocPage(passage, pages->at(i), i);
            if (!page)
                continue;
            // Counts the pages really built. A null entry is skipped here but still uses up its
            // number, so later pages keep their place in the document.
            ++built;
            if (signatures) {
                passage->addSignatures(signatures);
                addSeals(page, *signatures);
            }
            // Indexes 0 to 11 are shown, which makes pages 1 to 12 visible.
            page->setVisible(i < kVisiblePages);
            if (fitsImage(page->getSize()))
                passage->savePageAsImage(page, ofd->RootPath.absolutePath);
        }
        passage->setPageImgCount(built);
    } catch (...) {
        qDebug() << "ofd_to_doc:exception.";
    }
    passage->setVisible(false);
    return passage;
}

DocPage* OFD_DocConvertor::buildDocPage(DocPassage* passage, Page* page, int index)
{
    if (!passage || !page)
        return nullptr;
    DocPage* docPage = nullptr;
    try {
        docPage = newPage(page);
        docPage->hide();
        // Added before anything is drawn, so a page that fails halfway or is too large is still in
        // the passage, with whatever it has.
        passage->addPage(docPage);
        docPage->setPageNo(index + 1);
        const QSize size = docPage->getSize();
        // Tested before the image is allocated, as the size comes from the document. Such a page
        // stays blank.
        if (!fitsImage(size)) {
            qDebug() << "page" << index + 1 << "is too large for a page image:" << size;
            return docPage;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return docPage;
        // A new QImage holds undefined pixels, so it must be filled before the layers are painted
        // over it.
        image.fill(Qt::transparent);
        for (int j = 0; page->Layers && j < page->Layers->size(); ++j) {
            qDebug() << "excute insertLayer: " << j;
            insertLayer(docPage, page->Layers->at(j), &image);
        }
        // Image names count from 0 and page numbers from 1: page 1 is saved as 0.png.
        if (!passage->getPageImgPath().isEmpty())
            image.save(passage->getPageImgPath() + QStringLiteral("%1.png").arg(index));
    } catch (...) {
        qDebug() << "OFD_DocConvertor::buildDocPage exception.";
    }
    return docPage;
}

void OFD_DocConvertor::ThreadShowPage(DocPassage* passage, QVector<Page*>* pages, int count)
{
    if (!passage || !pages)
        return;
    // The count is capped at the list's size: with a count of 15 and 13 pages, indexes 10 to 12
    // are built, that is pages 11 to 13.
    const int end = qMin(count, pages->size());
    for (int i = kFirstLaterPage; i < end; ++i) {
        qDebug() << "ThreadShowPage.....................";
        // Pages already in the passage are skipped, so a second call adds no duplicates.
        if (!hasPageNumber(passage, i + 1))
            buildDocPage(passage, pages->at(i), i);
    }
}

void OFD_DocConvertor::insertLayer(DocPage* page, CT_Layer* layer, QImage* image)
{
    if (!layer)
        return;
    // Caught for each layer, so that one that fails doesn't stop the layers after it.
    try {
        insertPageBlock(page, layer, layer, image);
    } catch (...) {
        qDebug() << "OFD_DocConvertor::insertLayer has exception";
    }
}

void OFD_DocConvertor::insertPageBlock(DocPage* page, CT_Layer* layer, CT_PageBlock* block, QImage* image)
{
    if (!block)
        return;
    const DocPage::Layer kind = layerOf(layer);
    // Objects are painted by kind, each over the one before: within a block, images cover paths
    // and texts cover both.
    for (CT_Path* path : qAsConst(*block->PathObject))
        insertCT_Path(page, kind, path, image);
    for (CT_Image* picture : qAsConst(*block->ImageObject))
        insertCT_Image(page, kind, picture, image);
    for (CT_Text* text : qAsConst(*block->TextObject))
        insertCT_Text(page, kind, text, image);
}

void OFD_DocConvertor::addSeals(DocPage* page, const Signatures& signatures)
{
    if (!signatures.SignatureEntries)
        return;
    for (const CT_Signature* entry : qAsConst(*signatures.SignatureEntries)) {
        Signature* signature = entry ? firstOf(entry->SignatureList) : nullptr;
        const CT_StampAnnot* stamp = signature && signature->SignedInfo ? signature->SignedInfo->StampAnnot : nullptr;
        if (stamp && !stamp->PageRef.isNull && stamp->PageRef.id == page->getCurrentPageNo())
            insertCT_Seal(page, DocPage::Background, signature);
    }
}

void OFD_DocConvertor::insertCT_Seal(DocPage* page, DocPage::Layer layer, Signature* signature)
{
    const CT_StampAnnot* stamp = signature && signature->SignedInfo ? signature->SignedInfo->StampAnnot : nullptr;
    if (!page || !stamp)
        return;
    // An entry outside the list has no Signature.xml of its own to read the value beside.
    const CT_Signature* entry = entryOf(signature);
    // The seal is looked up by page index from 0, one less than the page number. A signature
    // without an entry gets a new, empty record.
    CT_SealData* record = entry ? RdParseOfd::sealRecord(entry, page->getCurrentPageNo() - 1)
                                : RdPkiDelegate::newSealData();
    record->setSignedInfo(signature->SignedInfo);
    // The status 0 survives only for a signature that has an entry; any other value, or a missing
    // entry, becomes 1.
    record->certStatus = record->certStatus == 0 && entry ? 0 : 1;
    auto* seal = new DocSealBlock(nullptr);
    seal->setCT_SealData(record);
    seal->setImage(record->picPath);
    auto* frame = new DocBlock(nullptr, Qt::WindowFlags());
    frame->setWidget(seal);
    // The size uses a fixed 4 pixels per millimetre, so a picture 40 mm wide gets a frame of 160
    // pixels; the position below goes through UnitTool instead.
    frame->resize(kSealPixelsPerMm * record->picWidth, kSealPixelsPerMm * record->picHeight);
    frame->setPos(UnitTool::mmToPixel(stamp->Boundary.x), UnitTool::mmToPixel(stamp->Boundary.y));
    page->addBlock(frame, layer);
}

const CT_Signature* OFD_DocConvertor::entryOf(const Signature* signature) const
{
    const Signatures* signatures = ofd ? firstOf(ofd->SignatureLists) : nullptr;
    if (!signature || !signatures || !signatures->SignatureEntries)
        return nullptr;
    for (const CT_Signature* entry : qAsConst(*signatures->SignatureEntries)) {
        // Compared by address, not by content: only the very object held first in an entry
        // matches.
        if (entry && firstOf(entry->SignatureList) == signature)
            return entry;
    }
    return nullptr;
}

DocPage::Layer OFD_DocConvertor::layerOf(const CT_Layer* layer)
{
    if (layer && layer->Type == QLatin1String("Foreground"))
        return DocPage::Foreground;
    if (layer && layer->Type == QLatin1String("Background"))
        return DocPage::Background;
    // A null layer or any other type counts as body.
    return DocPage::Body;
}

void OFD_DocConvertor::insertCT_Path(DocPage*, DocPage::Layer, CT_Path* path, QImage* image)
{
    QList<OfdDrawData*> list;
    // The records are allocated by the converter and belong to this list until paintRecords
    // deletes them.
    records().drawCtPath(path, list);
    paintRecords(list, image);
}

void OFD_DocConvertor::insertCT_Image(DocPage*, DocPage::Layer, CT_Image* image, QImage* pageImage)
{
    QList<OfdDrawData*> list;
    records().drawCtImage(image, list);
    paintRecords(list, pageImage);
}

void OFD_DocConvertor::insertCT_Text(DocPage*, DocPage::Layer, CT_Text* text, QImage* image)
{
    QList<OfdDrawData*> list;
    records().drawCtText(text, list);
    paintRecords(list, image);
}

void OFD_DocConvertor::drawPath(QPainterPath* path, DrawPathType type, QList<QPointF> points)
{
    // The type is cast by its number, so DrawPathType and RdOfdConverter::PathType must keep the
    // same values in the same order.
    if (path)
        RdOfdConverter::drawPath(path, RdOfdConverter::PathType(type), points);
}

QColor OFD_DocConvertor::ctColorToQColor(CT_Color* color)
{
    return records().ctColorToQColor(color);
}

int OFD_DocConvertor::getWeight(int weight)
{
    // There are just two results: 400 gives normal and 500 or more gives bold.
    return weight >= kBoldFrom ? kBold : kNormal;
}

void OFD_DocConvertor::insertCT_Path1(DocPage*, CT_Layer*, CT_Path*)
{
}

// Makes editable text blocks instead of painting into the page image. Colour and family belong to
// the text object, so they are looked up once and shared by its runs.
void OFD_DocConvertor::insertCT_TextTest(DocPage* page, DocPage::Layer layer, CT_Text* text)
{
    if (!page || !text || !text->TextCodes)
        return;
    const QColor color = ctColorToQColor(text->FillColor);
    const QString family = familyOf(*text);
    qDebug() << "text->getSize() length" << text->Size;
    qDebug() << "italic ------------------------------------" << (text->Italic ? "true" : "false");
    for (const TextCode* run : qAsConst(*text->TextCodes)) {
        if (run)
            insertTextRun(page, layer, *text, *run, color, family);
    }
}

void OFD_DocConvertor::insertTextRun(DocPage* page, DocPage::Layer layer, const CT_Text& text, const TextCode& run,
                                     const QColor& color, const QString& family)
{
    auto* textBlock = new DocTextBlock(nullptr);
    auto* frame = new DocBlock(nullptr, Qt::WindowFlags());
    frame->setWidget(textBlock);
    QTextCursor cursor = textBlock->textCursor();
    QTextBlockFormat blockFormat = cursor.blockFormat();
    QTextCharFormat charFormat = cursor.charFormat();
    clearMargins(textBlock->document(), blockFormat);
    QFont font = charFormat.font();
    // QFont accepts only pixel sizes above 0, so a tiny or zero text size is raised to 1.
    font.setPixelSize(qMax(1, UnitTool::mmToPixel(text.Size)));
    if (!family.isEmpty())
        font.setFamily(family);
    font.setStyle(text.Italic ? QFont::StyleItalic : QFont::StyleNormal);
    font.setWeight(getWeight(text.Weight));
    charFormat.setFont(font);
    charFormat.setForeground(QBrush(color));
    charFormat.setFontLetterSpacingType(QFont::PercentageSpacing);
    // Split into code points, so that a character stored as a surrogate pair counts once and takes
    // one advance.
    const QVector<uint> characters = run.Text.toUcs4();
    const QVector<double> advances = RdOfdTextLayout::advances(run.DeltaX, characters.size());
    // Without advances the run is inserted whole, and the last DeltaY sets a minimum line height:
    // 5 gives 20.
    if (advances.isEmpty()) {
        const QStringList deltaY = RdOfdTextLayout::entriesOf(run.DeltaY);
        const double lineHeight = deltaY.isEmpty() ? 0 : deltaY.last().toDouble() * kLineHeightPerDeltaY;
        blockFormat.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
        charFormat.setFontLetterSpacing(kFullSpacing);
        cursor.setBlockFormat(blockFormat);
        cursor.insertText(run.Text, charFormat);
    } else {
        cursor.setBlockFormat(blockFormat);
        // Inserted one by one because the letter spacing is part of the format and can differ for
        // each character.
        for (int i = 0; i < characters.size(); ++i) {
            // A character past the advances keeps the format of the one before.
            if (i < advances.size())
                charFormat.setFontLetterSpacing(spacingOf(advances.at(i)));
            cursor.insertText(QString::fromUcs4(&characters.at(i), 1), charFormat);
        }
    }
    frame->resize(UnitTool::mmToPixel(text.Boundary.width + text.Size), UnitTool::mmToPixel(text.Boundary.height));
    // The run's Y is the baseline while a frame is placed by its top, so the ascent is taken off:
    // a baseline at 120 and an ascent of 15 put the top at 105. The text must be inserted by now,
    // as the ascent is read from its laid-out first line.
    const double baseline = UnitTool::mmToPixel(text.Boundary.y + run.Y);
    frame->setPos(UnitTool::mmToPixel(text.Boundary.x + run.X), baseline - firstAscent(textBlock->document(), font));
    // Still to write: a document written from the passage holds only what its blocks write.
    frame->SetChange(1);
    page->addBlock(frame, layer);
}

QString OFD_DocConvertor::familyOf(const CT_Text& text) const
{
    const ID_Table* ids = idTable();
    // The range is tested before the cast to int: an id of 4294967297 would otherwise shrink to 1
    // and select another font.
    const bool usable = ids && !text.Font.isNull && text.Font.id >= std::numeric_limits<int>::min()
                        && text.Font.id <= std::numeric_limits<int>::max();
    const CT_Font* font = usable ? ids->getItem<CT_Font>(int(text.Font.id)) : nullptr;
    return font ? font->FamilyName : QString();
}

Document* OFD_DocConvertor::document() const
{
    return ofd ? firstOf(ofd->Documents) : nullptr;
}

ID_Table* OFD_DocConvertor::idTable() const
{
    const Document* doc = document();
    return doc ? doc->IDTable : nullptr;
}

const RdOfdConverter& OFD_DocConvertor::records()
{
    // Made on first use with the ID table of the current package, then kept for all its objects.
    if (!converter)
        converter = std::make_unique<RdOfdConverter>(idTable());
    return *converter;
}

void OFD_DocConvertor::paintRecords(QList<OfdDrawData*>& list, QImage* image)
{
    if (image && !image->isNull()) {
        for (const OfdDrawData* data : qAsConst(list)) {
            // A new painter for each record, so the shift and any pen, clip or transform set by
            // one doesn't reach the next.
            QPainter painter(image);
            painter.translate(data->pos);
            RdOfdRecordPainter::paint(&painter, *data);
        }
    }
    // Runs without an image too, since the records must be freed in either case.
    qDeleteAll(list);
    list.clear();
}

QString OFD_DocConvertor::packageFolder() const
{
    const QString root = ofd->RootPath.absolutePath;
    // Cuts the last part of the root path: "/w/a/b" gives "/w/a". A path with no slash, or with
    // its only slash in front, gives no folder, and neither does one outside the working root.
    const int slash = root.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? root.left(slash) : QString();
    return !folder.isEmpty() && WorkRoot::contains(folder) ? folder : QString();
}

// Beside a package in the working root "<folder>img/", a private folder of ours; for any other
// package, or when that name is taken by anything else, a new folder of the root.
QString OFD_DocConvertor::pageImageFolder() const
{
    const QString package = packageFolder();
    if (!package.isEmpty()) {
        // The package folder has no slash at its end, so "/w/a" gives "/w/aimg/", a neighbour of
        // the package and not a folder inside it.
        const QString beside = package + QStringLiteral("img/");
        if (RdPrivateFolder::ensure(QDir::cleanPath(beside)))
            return beside;
        qDebug() << "can't mkPath:" << beside;
    }
    QString folder = WorkRoot::createFolder(QStringLiteral("ofdimg"));
    if (folder.isEmpty()) {
        qDebug() << "can't mkPath: a page-image folder in the working root";
        return folder;
    }
    // File names are appended directly to this path, so it must end in a slash. The empty path
    // returned above makes buildDocPage save no image.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
