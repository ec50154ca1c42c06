// The conversion half of Doc_OFDConvertor: an editable document into an OFD package model. Built
// into the editor's library, which links the reader's signing room; the signature half is there.
#include "doc_ofdconvertor.h"

#include "buildtextblock.h"
#include "buildtexttable.h"
#include "docblock.h"
#include "docimageblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "docpathblock.h"

#include "CT_ColorSpace.h"
#include "CT_CommonData.h"
#include "CT_Font.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "ID_Table.h"
#include "InvalidValueException.h"
#include "ModelCopy.h"
#include "OFD.h"
#include "Page.h"
#include "Pages.h"
#include "Res.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "WorkRoot.h"
#include "WritingFileException.h"

#include <QDebug>
#include <QDir>
#include <QFontMetricsF>
#include <QTextBlock>

#include <functional>
#include <memory>

namespace {
const QString kResFolder = QStringLiteral("/Doc_0/Res/");

// A location whose title, relative and referring path are the same text.
ST_Loc sameText(const QString& text)
{
    return ST_Loc(text, text, text);
}

// The base location "Res" is the folder below Doc_0 into which buildImage and BuildTextTable save
// their pictures, so media files are named without a path.
Res* newResource()
{
    auto* res = new Res(QString(""), nullptr, nullptr, nullptr, nullptr);
    res->setBaseLoc(QStringLiteral("Res"));
    return res;
}

CT_PageArea* physicalArea(const DocPage* page)
{
    auto* area = new CT_PageArea;
    area->PhysicalBox = ST_Box(0, 0, page->getWidth(), page->getHeight());
    return area;
}

// Pixels become millimetres here; the position is the frame's own pos(), so the box is relative to
// whatever the frame is placed in.
ST_Box frameBox(const DocBlock* block)
{
    return ST_Box(UnitTool::pixelToMM(block->pos().x()), UnitTool::pixelToMM(block->pos().y()),
                  UnitTool::pixelToMM(block->size().width()), UnitTool::pixelToMM(block->size().height()));
}

// Frees a description that matched the stored one `stored` (not -1); stores any other under the next ID.
template <class T>
int storedOnce(T* description, int stored, QVector<T*>* list, ID_Table* table)
{
    // Either way the caller gives up the description: it is deleted here or kept by the list. Only
    // the returned ID may be used afterwards.
    if (stored != -1) {
        delete description;
        return stored;
    }
    list->append(description);
    description->setID(ST_ID(table->nextFreeId(), false), table);
    return int(description->ID.id);
}

// Answers the ID of the first match in list order, or -1 when nothing matches; null entries are
// skipped, so the predicate can dereference its argument.
template <class T>
int matching(const QVector<T*>& list, const std::function<bool(const T*)>& same)
{
    for (const T* item : list) {
        if (item && same(item))
            return int(item->ID.id);
    }
    return -1;
}
}

// Builds the whole model for the passage and passes its ownership to the caller. The steps share
// members: model, idTable, publicRes and documentRes are set on the way and read by the builders
// further down, so the order of the calls matters. On an exception the blocks get their change
// states back and the exception goes on to the caller.
OFD* Doc_OFDConvertor::doc_to_ofd(DocPassage* passage)
{
    if (!passage)
        throw InvalidValueException(QStringLiteral("Invalid Value in DocPassage in Doc_OFDConvertor: null pointer"));
    this->passage = passage;
    // The unique_ptr drops the half-built model when a step throws; the plain pointer in model
    // only lends it to the build methods.
    std::unique_ptr<OFD> built(new OFD(QString(""), QString(""), QString("")));
    model = built.get();
    // May be null; buildDocument then falls back to the new document's own table before the first
    // ID is drawn.
    idTable = passage->getTableID();
    try {
        workingFolder();
        buildDocBody();
        buildDocument();
        buildSignatures();
    } catch (...) {
        // Blocks written into the dropped model are still to write.
        for (const auto& written : qAsConst(writtenBlocks))
            written.first->SetChange(written.second);
        writtenBlocks.clear();
        model = nullptr;
        // Both resources hang below the model that is about to be dropped, so the pointers must
        // not outlive it.
        publicRes = documentRes = nullptr;
        throw;
    }
    // After a success the blocks stay at state 0, and the list is emptied so that a later failure
    // cannot restore states from this run.
    writtenBlocks.clear();
    qDebug() << "doc to ofd finished";
    return built.release();
}

// Creates the folder on first use and records it in the passage, so later calls and later
// conversions of the same passage get the same one.
QString Doc_OFDConvertor::workingFolder()
{
    if (passage->getCurrTempPath().isEmpty()) {
        const QString folder = WorkRoot::createFolder(QStringLiteral("passage"));
        if (folder.isEmpty())
            throw WritingFileException(QStringLiteral("No working folder for the document"));
        passage->setCurrTempPath(folder);
    }
    return passage->getCurrTempPath();
}

void Doc_OFDConvertor::buildDocBody()
{
    qDebug() << "exec buildDocbody";
    auto* body = new DocBody(ModelCopy::docInfo(passage->getDocInfo()));
    model->DocBodys->append(body);
    body->setDocRoot(QStringLiteral("Doc_0/Document.xml"));
    body->setSignatures(passage->getCurrTempPath() + QStringLiteral("\\temp"),
                        passage->getSignatureInfo().relativePath);
    model->setDocType(passage->docType);
    model->setVersion(passage->version);
    qDebug() << "build docbody finished";
}

void Doc_OFDConvertor::buildDocument()
{
    qDebug() << "exec buildDocument";
    auto* document = new Document(QString(""), QString(""), QString(""));
    model->Documents->append(document);
    // This has to come before buildPages, which draws an ID for every page, layer and object.
    if (!idTable)
        idTable = document->IDTable;
    // Fonts and colour spaces are collected in publicRes, pictures in documentRes. Both must exist
    // before the pages are built, because the block builders add to them as they go.
    publicRes = newResource();
    document->PublicResources->append(publicRes);
    documentRes = newResource();
    document->DocumentResources->append(documentRes);
    document->CommonData = new CT_CommonData;
    document->CommonData->PublicRes->append(sameText(QStringLiteral("PublicRes.xml")));
    document->CommonData->DocumentRes->append(sameText(QStringLiteral("DocumentRes.xml")));
    buildPages(document);
    // Read only after buildPages, since the IDs drawn there can raise the largest one.
    document->CommonData->setMaxUnitID(idTable->largestId());
    qDebug() << "build document finished";
}

void Doc_OFDConvertor::buildPages(Document* document)
{
    qDebug() << "exec buildPages";
    const QVector<DocPage*>& pages = *passage->getPages();
    // The first page's size serves as the document's default area; buildPage still gives each page
    // its own. Without pages the document gets no default here.
    if (!pages.isEmpty())
        document->CommonData->PageArea = physicalArea(pages.first());
    document->Pages = new Pages;
    for (int n = 0; n < pages.size(); ++n) {
        auto* page = new Page;
        document->Pages->PageList->append(page);
        page->setID(ST_ID(idTable->nextFreeId(), false), idTable);
        // The index counts from 0, so the first page is stored as Pages/Page_0/Content.xml.
        page->BaseLoc = sameText(QStringLiteral("Pages/Page_%1/Content.xml").arg(n));
        buildPage(page, pages.at(n));
    }
    qDebug() << "build Pages finished";
}

// Layers go in drawing order, which is how the editor stacks them: background, body, foreground.
void Doc_OFDConvertor::buildPage(Page* page, DocPage* docPage)
{
    qDebug() << "exec buildPage:" << page->BaseLoc.absolutePath;
    // The area a new page may already carry is freed before it is replaced; deleting a null
    // pointer does nothing.
    delete page->Area;
    page->Area = physicalArea(docPage);
    const QPair<DocLayer*, QString> layers[] = {{docPage->getBackgroundLayer(), QStringLiteral("Background")},
                                                {docPage->getBodyLayer(), QStringLiteral("Body")},
                                                {docPage->getForegroundLayer(), QStringLiteral("Foreground")}};
    for (const auto& layer : layers) {
        // getBlocks hands out a list that the caller must free. The unique_ptr frees the list
        // only, not the blocks it points to.
        const std::unique_ptr<QVector<DocBlock*>> blocks(layer.first->getBlocks());
        // A layer without blocks is left out, so a page with body text alone gets a single layer
        // and draws no IDs for the other two.
        if (blocks->isEmpty())
            continue;
        auto* ctLayer = new CT_Layer(QStringLiteral("Body"), 0, nullptr);
        page->Layers->append(ctLayer);
        ctLayer->setType(layer.second);
        ctLayer->setID(ST_ID(idTable->nextFreeId(), false), idTable);
        buildLayer(ctLayer, layer.first);
    }
    qDebug() << "build page Finished";
}

// Writes the blocks in list order, each according to its kind. For text and images the change
// state decides: 0 means there is nothing to write, and after writing the state goes to 0 through
// markWritten. Tables and paths are written whatever their state, and seal blocks are passed over
// here.
void Doc_OFDConvertor::buildLayer(CT_Layer* ctLayer, DocLayer* docLayer)
{
    qDebug() << "Exec buildLayer" << ctLayer->Type;
    const std::unique_ptr<QVector<DocBlock*>> blocks(docLayer->getBlocks());
    for (DocBlock* block : qAsConst(*blocks)) {
        if (block->isTextBlock() && block->GetBlockChange() != 0) {
            // The builder is a temporary, because one builder converts one block only.
            BuildTextBlock().buildText(block->getTextBlock(), ctLayer, idTable, this);
            markWritten(block);
        }
        if (block->isImageBlock()) {
            DocImageBlock* image = block->getImageBlock();
            // State 2 points to a picture that is already stored under imageId; any other state
            // but 0 saves the picture and makes a new media entry.
            if (block->GetBlockChange() == 2)
                upDateImage(ctLayer, image);
            else if (block->GetBlockChange() != 0)
                buildImage(ctLayer, image);
            idTable->registerItem(image->imageId, nullptr);
            markWritten(block);
        }
        // The state is neither read nor changed for a table, so there is nothing to restore if a
        // later step fails.
        if (block->isTableBlock())
            BuildTextTable().buildTable(block->getTableBlock(), ctLayer, idTable, this);
        if (block->isPathBlock())
            buildPath(ctLayer, block->getPathBlock());
    }
}

void Doc_OFDConvertor::markWritten(DocBlock* block)
{
    // The old state has to be recorded before it is set to 0; doc_to_ofd puts it back from this
    // list when the conversion fails.
    writtenBlocks.append(qMakePair(block, block->GetBlockChange()));
    block->SetChange(0);
}

void Doc_OFDConvertor::buildSignatures()
{
    qDebug() << "exec buildSignatures";
    model->SignatureLists->append(ModelCopy::signatures(passage->getSignatures()));
    qDebug() << "build document finished";
}

// The picture is saved before any object is made, so that a failure leaves nothing behind.
void Doc_OFDConvertor::buildImage(CT_Layer* layer, DocImageBlock* block)
{
    const QString folder = workingFolder() + kResFolder;
    if (!QDir().mkpath(folder))
        throw WritingFileException(QStringLiteral("can't mkPath: ") + folder);
    const QString file = block->getFileName();
    if (!block->saveImage(folder + file))
        throw WritingFileException(QStringLiteral("Cannot save the picture ") + folder + file);
    auto* image = new CT_Image(0, nullptr, 0);
    layer->getImageObject()->append(image);
    image->setID(ST_ID(idTable->nextFreeId(), false), idTable);
    auto* media = new CT_MultiMedia;
    documentRes->MultiMedias->append(media);
    media->setID(ST_ID(idTable->nextFreeId(), false), idTable);
    // Follows the media entry's setID, as the image refers to its picture by that ID.
    image->ResourceID = media->ID;
    media->Format = QStringLiteral("JPEG");
    media->Type = QStringLiteral("Image");
    media->MediaFile = file;
    // The passage keeps its own copy of the resource.
    auto* res = new Res(QString(), nullptr, nullptr, nullptr, nullptr);
    // Copied only now that ID, format, type and file name are filled in; model and passage then
    // each hold an object of their own.
    res->MultiMedias->append(ModelCopy::multiMedia(media));
    passage->adoptPublicRes(res);
    image->Boundary = frameBox(block->getBlock());
}

// Writes an image object without saving a file or adding a media entry: it refers to the existing
// resource by the block's imageId and carries only the new frame box. Unlike in buildImage, the
// object itself is given no ID.
void Doc_OFDConvertor::upDateImage(CT_Layer* layer, DocImageBlock* block)
{
    auto* image = new CT_Image(0, nullptr, 0);
    layer->getImageObject()->append(image);
    image->UpdateState = 2;
    image->Boundary = frameBox(block->getBlock());
    image->ResourceID = ST_ID(block->imageId, false);
}

// The model takes copies: the block keeps its own paths, which a later conversion copies again.
void Doc_OFDConvertor::buildPath(CT_Layer* layer, DocPathBlock* block)
{
    const DocBlock* frame = block->getBlock();
    for (const CT_Path* path : qAsConst(block->getCTPaths())) {
        qDebug() << "block->x():" << frame->pos().x() << "block->y():" << frame->pos().y()
                 << "block->size().width():" << frame->size().width()
                 << "block->size().height():" << frame->size().height();
        CT_Path* copy = ModelCopy::path(path);
        layer->getPathObject()->append(copy);
        // Every copy gets an ID of its own, while all paths of one block share the frame's box as
        // their boundary.
        copy->setID(ST_ID(idTable->nextFreeId(), false), idTable);
        copy->Boundary = frameBox(frame);
    }
}

// The family name alone decides, so fonts of one family share an entry even if their other
// properties differ. The passage's first public resource is searched before the one being built,
// and its ID wins if both have the family. Answers -1 if neither does.
int Doc_OFDConvertor::checkFont(const CT_Font* font) const
{
    const auto sameFamily = [font](const CT_Font* stored) { return stored->FamilyName == font->FamilyName; };
    const QVector<Res*>& passageRes = *passage->getPublicRes();
    int id = passageRes.isEmpty() ? -1 : matching<CT_Font>(*passageRes.first()->Fonts, sameFamily);
    if (id == -1)
        id = matching<CT_Font>(*publicRes->Fonts, sameFamily);
    if (id == -1)
        qDebug() << "this font is not stored";
    return id;
}

// Takes over the font: it may be deleted inside storedOnce, which is why the log line that reads
// its name comes first. Callers go on with the returned ID.
int Doc_OFDConvertor::addFont(CT_Font* font)
{
    const int stored = checkFont(font);
    if (stored == -1)
        qDebug() << "Add Font:" << font->FontName;
    return storedOnce(font, stored, publicRes->Fonts, idTable);
}

// Spaces are compared by type alone, and only against the resource being built; unlike checkFont,
// this does not look into the passage's resources.
int Doc_OFDConvertor::checkColorSpace(const CT_ColorSpace* space) const
{
    return matching<CT_ColorSpace>(*publicRes->ColorSpaces,
                                   [space](const CT_ColorSpace* stored) { return stored->Type == space->Type; });
}

// Takes over the space as addFont does the font, so the pointer must not be used after the call.
int Doc_OFDConvertor::addColorSpace(CT_ColorSpace* space)
{
    const int stored = checkColorSpace(space);
    if (stored == -1)
        qDebug() << "Add ColorSpace: " << space->Type;
    return storedOnce(space, stored, publicRes->ColorSpaces, idTable);
}

DocPassage* Doc_OFDConvertor::getPassage() const
{
    return passage;
}

ID_Table* Doc_OFDConvertor::getIdTable() const
{
    return idTable;
}

Res* Doc_OFDConvertor::getPublicRes() const
{
    return publicRes;
}

Res* Doc_OFDConvertor::getDocumentRes() const
{
    return documentRes;
}
