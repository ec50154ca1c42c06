/*
 * Builds documents in the editor's DocPassage, turns them into an OFD model with Doc_OFDConvertor
 * and checks that model, the XML written from it and what the reader loads from the package. Data
 * runs one way: passage, doc_to_ofd, OFDWriter, ZipTool, then LoadRecorder or QDomDocument. The
 * conversion saves pictures in the passage's working folder, so the writer needs that folder as
 * its source path. It also changes the passage: a written text or picture block loses its change
 * state, so converting the same passage again yields less. Test functions share no state; each
 * makes its own passage and convertor.
 */
#include "EditedDocument.h"
#include "EditorProbe.h"
#include "LoadRecorder.h"

#include "doc_ofdconvertor.h"

#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_MultiMedia.h"
#include "CT_Signature.h"
#include "ID_Table.h"
#include "InvalidValueException.h"
#include "Res.h"
#include "Signatures.h"
#include "UnitTool.h"
#include "WritingFileException.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "OFD.h"
#include "OFDWriter.h"
#include "Page.h"
#include "Pages.h"
#include "ZipTool.h"
#include "ofddrawdata.h"
#include "pageinfo.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace EditedDocument;

namespace {
// The vector is a copy but its pointers still lead into the model, so callers keep the model alive
// for as long as they use the pages.
QVector<Page*> pagesOf(OFD* model)
{
    return *model->Documents->first()->Pages->PageList;
}

// The record kinds the reader makes of a page: per layer in file order its paths, images, texts.
QList<int> recordKinds(const Page* page)
{
    QList<int> kinds;
    // qAsConst keeps the range loop from detaching, and so copying, the model's implicitly shared
    // vector.
    for (CT_Layer* layer : qAsConst(*page->Layers)) {
        for (int i = 0; i < layer->PathObject->size(); ++i)
            kinds << OfdDrawData::Path;
        for (int i = 0; i < layer->ImageObject->size(); ++i)
            kinds << OfdDrawData::Image;
        for (int i = 0; i < layer->TextObject->size(); ++i)
            kinds << OfdDrawData::Text;
    }
    return kinds;
}

// One entry per layer in the model's order, so a comparison with a list of names checks the count,
// the order and the types at once.
QStringList layerTypes(const Page* page)
{
    QStringList types;
    for (const CT_Layer* layer : qAsConst(*page->Layers))
        types << layer->Type;
    return types;
}

QVector<CT_Layer*> layersOf(OFD* model, int page = 0)
{
    return *pagesOf(model).at(page)->Layers;
}

// Registers the IDs with null objects. A test can later tell an ID that was left alone, where
// getItem() still gives null, from one that was given to a new object. The caller owns the table.
ID_Table* filledTable(const QList<int>& ids)
{
    auto* table = new ID_Table;
    for (int id : ids)
        table->registerItem(id, nullptr);
    return table;
}

// The package's XML files below `folder` whose IDs the document shares.
QList<QDomDocument> documentFiles(const QString& folder)
{
    // The order matters to packageXml(): three shared files come first, so index 3 is the first
    // page's content and a document of two pages gives five files.
    QStringList files = {"Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml"};
    // QDir sorts entries by name unless told otherwise, which puts the page folders in a stable
    // order.
    for (const QString& page : QDir(folder + "/Doc_0/Pages").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << "Doc_0/Pages/" + page + "/Content.xml";
    QList<QDomDocument> documents;
    for (const QString& name : files) {
        QFile file(folder + "/" + name);
        QDomDocument document;
        // The second argument turns on namespace processing; without it localName() is empty and
        // no search by name would find anything. A file that is absent or not well formed is left
        // out, so callers have to check the number of documents they get.
        if (file.open(QIODevice::ReadOnly) && document.setContent(&file, true))
            documents << document;
    }
    return documents;
}

// Adds the element before it descends into its children, which yields document order. An empty
// name matches each element on the way.
void collect(const QDomElement& element, const QString& name, QList<QDomElement>& found)
{
    if (name.isEmpty() || element.localName() == name)
        found << element;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        collect(child, name, found);
}

// The elements of that local name (every element for none), in document order.
QList<QDomElement> elementsOf(const QList<QDomDocument>& documents, const QString& name = QString())
{
    QList<QDomElement> found;
    for (const QDomDocument& document : documents)
        collect(document.documentElement(), name, found);
    return found;
}

// Writes the model as a package file from the passage's working folder.
bool writePackage(OFD* model, DocPassage* passage, const QString& folder, const QString& file)
{
    // The folder is handed to the writer with a closing slash, while ZipTool below gets it without
    // one.
    OFDWriter writer(model, folder + QLatin1Char('/'));
    writer.setSourcePath(passage->getCurrTempPath());
    // The && stops at a failed write, so no archive is made from a half-written folder.
    return writer.writeOFD() && ZipTool::compressDir(file, folder, false);
}
}

class TestDocOFDConvertor : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void packageXml();
    void noPages();
    void emptyBlocksAndLayers();
    void pathIds();
    void passageTableWithGaps();
    void secondConversion();
    void imageBlocks();
    void tablesAfterTenIds();
    void zoomedTable();
    void nullVersionOrType_data();
    void nullVersionOrType();
    void unwritablePictures_data();
    void unwritablePictures();
    void ownership_data();
    void ownership();
};

// Follows the contract document through the whole chain and compares what the reader loads with
// what the model holds, page by page and record by record.
void TestDocOFDConvertor::roundTrip()
{
    Contract doc;
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc.passage.get()));
    const QVector<Page*> pages = pagesOf(model.get());
    QCOMPARE(pages.size(), 2);
    QCOMPARE(layerTypes(pages.at(0)), QStringList({"Background", "Body", "Foreground"}));
    QCOMPARE(layerTypes(pages.at(1)), QStringList({"Body"}));

    QTemporaryDir dir;
    const QString file = dir.filePath("contract.ofd");
    QVERIFY(writePackage(model.get(), doc.passage.get(), dir.filePath("out"), file));
    QProcess unzip;
    // `unzip -tq` unpacks each entry in memory and compares its checksum; exit code 0 means that
    // no error was found. The program has to be installed, as waitForFinished() returns false when
    // it cannot start.
    unzip.start("unzip", {"-tq", file});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.exitCode(), 0);

    LoadRecorder recorder;
    recorder.start(file);
    // Loading runs on its own, so the recorder's results may be read only after wait() has
    // returned.
    QVERIFY(recorder.wait());
    QVERIFY(!recorder.failed);
    QCOMPARE(recorder.pages.size(), 2);
    for (int n = 0; n < 2; ++n) {
        QCOMPARE(recorder.pages.at(n)->pageSize, QSizeF(794, 1123));
        QList<int> kinds;
        for (const OfdDrawData* record : recorder.records.at(n)) {
            kinds << record->kind;
            if (record->kind == OfdDrawData::Image)
                QVERIFY(!record->image.isNull());
            if (record->kind == OfdDrawData::Text)
                QVERIFY(!record->glyphs.boundingRect().isEmpty());
        }
        // Compares kinds, number and order together: a layer with one path and two texts has to
        // come back as Path, Text, Text before the next layer's records begin.
        QCOMPARE(kinds, recordKinds(pages.at(n)));
    }
    // A lower bound for the first page, so that the comparison above cannot pass on two nearly
    // empty lists.
    QVERIFY(recordKinds(pages.at(0)).count(OfdDrawData::Text) >= 8);
    // The reader's folder lies outside `dir`, which removes itself, so it has to be deleted here.
    ZipTool::deleteFolder(recorder.tempPath);
}

// IDs are unique across the document's files, references name objects of their kind, one font per
// family and one colour space; every media file is in the package; the table is a picture only.
void TestDocOFDConvertor::packageXml()
{
    Contract doc;
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc.passage.get()));
    QTemporaryDir dir;
    const QString folder = dir.filePath("out");
    QVERIFY(writePackage(model.get(), doc.passage.get(), folder, dir.filePath("contract.ofd")));
    const QList<QDomDocument> files = documentFiles(folder);
    // Document.xml, PublicRes.xml, DocumentRes.xml and two pages. This also proves that each of
    // them could be opened and parsed.
    QCOMPARE(files.size(), 5);
    QMap<int, QString> kinds;
    for (const QDomElement& element : elementsOf(files)) {
        // MaxUnitID tells the highest ID and names no object, so it must not count as a user of
        // that number.
        if (element.localName() == "MaxUnitID" || !element.hasAttribute("ID"))
            continue;
        const int id = element.attribute("ID").toInt();
        QVERIFY2(!kinds.contains(id), qPrintable(element.attribute("ID")));
        kinds.insert(id, element.localName());
    }
    // Pairs of an attribute and the element its number has to lead to: Font="7" on a text object
    // needs an element Font with ID 7.
    const QList<QPair<QString, QString>> references = {
        {"Font", "Font"}, {"ColorSpace", "ColorSpace"}, {"ResourceID", "MultiMedia"}};
    for (const QDomElement& element : elementsOf(files)) {
        for (const auto& reference : references) {
            // The second condition skips an element whose attribute has its own name, as that is
            // no reference to another object. A number that no element carries gives an empty kind
            // and so fails the comparison too.
            if (element.hasAttribute(reference.first) && element.localName() != reference.first)
                QCOMPARE(kinds.value(element.attribute(reference.first).toInt()), reference.second);
        }
    }
    // QMap keeps its keys sorted, so lastKey() is the highest ID found in the files. MaxUnitID has
    // to equal it, not merely be no smaller.
    QCOMPARE(elementsOf(files, "MaxUnitID").first().text().toInt(), kinds.lastKey());
    QStringList families;
    for (const QDomElement& font : elementsOf(files, "Font"))
        families << font.attribute("FamilyName");
    // The list holds one entry for each Font element in document order. With at least eight texts
    // on the first page alone, a font made per text would give a far longer list.
    QCOMPARE(families, QStringList({kSans, kSerif, kMissing}));
    QCOMPARE(elementsOf(files, "ColorSpace").size(), 1);
    QCOMPARE(elementsOf(files, "ColorSpace").first().attribute("Type"), QStringLiteral("RGB"));
    const QStringList entries = ZipTool::getFileList(dir.filePath("contract.ofd"));
    const QList<QDomElement> media = elementsOf(files, "MediaFile");
    // One file for the document's picture and one for the picture drawn of its table.
    QCOMPARE(media.size(), 2);
    for (const QDomElement& file : media)
        QVERIFY2(entries.contains("Doc_0/Res/" + file.text()), qPrintable(file.text()));
    // Picture, text block and table on the body layer; no cell text became a text object.
    QCOMPARE(elementsOf({files.at(3)}, "ImageObject").size(), 2);
    for (const QDomElement& code : elementsOf(files, "TextCode"))
        QVERIFY(!code.text().contains(","));
    // Checks in the written XML the same layer order that roundTrip() checks in the model.
    QStringList layers;
    for (const QDomElement& layer : elementsOf({files.at(3)}, "Layer"))
        layers << layer.attribute("Type");
    QCOMPARE(layers, QStringList({"Background", "Body", "Foreground"}));
}

// With no page there is nothing to take a page area from and nothing to number, yet the model
// still has to be complete enough to hold a document body with its root path.
void TestDocOFDConvertor::noPages()
{
    const std::unique_ptr<DocPassage> passage(DocPassage::createEmptyPassage());
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage.get()));
    const Document* document = model->Documents->first();
    QVERIFY(!document->CommonData->PageArea);
    QVERIFY(document->Pages->PageList->isEmpty());
    // An ID of 0 could also be a value that was never set, so the next check makes sure that 0 was
    // stored on purpose.
    QCOMPARE(document->CommonData->MaxUnitID.id, 0);
    QVERIFY(!document->CommonData->MaxUnitID.isNull);
    // The list keeps one slot for the document even without signatures; the slot is then null.
    // Callers may take first() but have to test the pointer.
    QCOMPARE(model->SignatureLists->size(), 1);
    QVERIFY(!model->SignatureLists->first());
    QCOMPARE(model->DocBodys->first()->DocRoot.relativePath, QStringLiteral("Doc_0/Document.xml"));
}

// An empty text block makes no object and takes no ID; an empty layer makes no layer.
void TestDocOFDConvertor::emptyBlocksAndLayers()
{
    const std::unique_ptr<DocPassage> passage(DocPassage::createEmptyPassage());
    DocPage* page = addPage(passage.get());
    addText(page, DocPage::Foreground, QRectF(10, 10, 100, 30));
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage.get()));
    const QVector<CT_Layer*> layers = layersOf(model.get());
    QCOMPARE(layers.size(), 1);
    QCOMPARE(layers.first()->Type, QStringLiteral("Foreground"));
    QVERIFY(layers.first()->TextObject->isEmpty());
    // The two IDs belong to the page and its layer. A text object, font or colour space registered
    // for the empty block would raise the number. The layer stays because it has a block, even
    // though that block yields nothing.
    QCOMPARE(convertor.getIdTable()->size(), 2);
}

// Page, layer, path in creation order; a block with no paths takes no ID.
void TestDocOFDConvertor::pathIds()
{
    const std::unique_ptr<DocPassage> passage(DocPassage::createEmptyPassage());
    DocPage* page = addPage(passage.get());
    // This block comes first and holds no path. Were an ID spent on it, the line's path would get
    // 4 instead of 3.
    addFrame(page, DocPage::Body, QRectF(10, 20, 30, 40), new DocPathBlock);
    DocPathBlock* line = addLine(page, DocPage::Body, QPointF(100, 100), QPointF(200, 150));
    Doc_OFDConvertor convertor;
    std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage.get()));
    const Page* first = pagesOf(model.get()).first();
    const CT_Layer* layer = first->Layers->first();
    QCOMPARE(first->ID.id, 1);
    QCOMPARE(layer->ID.id, 2);
    QCOMPARE(layer->PathObject->size(), 1);
    const CT_Path* path = layer->PathObject->first();
    QCOMPARE(path->ID.id, 3);
    QCOMPARE(model->Documents->first()->CommonData->MaxUnitID.id, 3);
    // A block of three paths: consecutive IDs, one box.
    page->addPathTable();
    // The new model is complete before reset() deletes the old one. From here on `first`, `layer`
    // and `path` point into the deleted model and must not be used.
    model.reset(convertor.doc_to_ofd(passage.get()));
    const QVector<CT_Path*> paths = *layersOf(model.get()).first()->PathObject;
    QCOMPARE(paths.size(), 4);
    // Page 1, layer 2 and the line's path 3 come first, so the three paths of the added block get
    // 4, 5 and 6. They are drawn inside one frame, hence the shared top and width.
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(paths.at(i)->ID.id, qint64(3 + i));
        QCOMPARE(paths.at(i)->Boundary.y, paths.at(1)->Boundary.y);
        QCOMPARE(paths.at(i)->Boundary.width, paths.at(1)->Boundary.width);
    }
    QCOMPARE(paths.first()->AbbreviatedData, line->getCTPaths().first()->AbbreviatedData);
    // The model gets a copy of the path. The block's own path keeps a null ID, so numbers given in
    // one conversion cannot leak into the next.
    QVERIFY(paths.first() != line->getCTPaths().first());
    QVERIFY(line->getCTPaths().first()->ID.isNull);
    // The line runs from x 100 to x 200, so both its left edge and its width are 100 pixels, or
    // about 26.46 mm.
    QVERIFY(UnitTool::equal(paths.first()->Boundary.x, UnitTool::pixelToMM(100)));
    QVERIFY(UnitTool::equal(paths.first()->Boundary.width, UnitTool::pixelToMM(100)));
}

// A read document's table has gaps: new IDs take free values only, all in the passage's table.
void TestDocOFDConvertor::passageTableWithGaps()
{
    Contract doc;
    // The test keeps ownership; the passage gets a plain pointer.
    const std::unique_ptr<ID_Table> table(filledTable({1, 2, 5, 9, 40}));
    doc.passage->setTableID(table.get());
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc.passage.get()));
    // Because the passage brings a table, the numbers go there and the model's own table stays
    // empty. Code that looks up objects of such a document has to ask the passage's table.
    QVERIFY(model->Documents->first()->IDTable->size() == 0);
    // Five entries were there before, so at least sixteen are new.
    QVERIFY(table->size() > 20);
    // The null objects registered beforehand are still in place: no new object took over a used
    // number.
    for (int taken : {1, 2, 5, 9, 40})
        QVERIFY(!table->getItem(taken));
    // The page gets 6, one more than the five entries, although 3 and 4 are free as well. Free
    // numbers need not be handed out from the lowest gap.
    QCOMPARE(pagesOf(model.get()).first()->ID.id, 6);
    // The maximum has to cover the numbers that were there before, so it can never fall below 40
    // here.
    QCOMPARE(model->Documents->first()->CommonData->MaxUnitID.id, table->largestId());
}

// A second conversion makes new objects of tables and paths only and leaves the first model alone.
void TestDocOFDConvertor::secondConversion()
{
    Contract doc;
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> first(convertor.doc_to_ofd(doc.passage.get()));
    // Layers are in the order Background, Body, Foreground, so index 2 is the foreground, which
    // holds the line.
    const CT_Path* firstPath = layersOf(first.get()).at(2)->PathObject->first();
    const qint64 firstPathId = firstPath->ID.id;
    const int firstTexts = layersOf(first.get()).at(1)->TextObject->size();
    const std::unique_ptr<OFD> second(convertor.doc_to_ofd(doc.passage.get()));
    const QVector<CT_Layer*> layers = layersOf(second.get());
    // The layers are made again for their blocks, even where the blocks have nothing left to
    // write.
    QCOMPARE(layers.size(), 3);
    QVERIFY(layers.at(0)->ImageObject->isEmpty());
    QVERIFY(layers.at(1)->TextObject->isEmpty());
    // This one image is the table's new picture. The contract's ordinary picture was written the
    // first time and does not come back.
    QCOMPARE(layers.at(1)->ImageObject->size(), 1);
    QCOMPARE(layers.at(2)->PathObject->size(), 1);
    QVERIFY(layers.at(2)->PathObject->first() != firstPath);
    // The objects of the first model must keep their numbers, as that model may still be waiting
    // to be written.
    QCOMPARE(firstPath->ID.id, firstPathId);
    QCOMPARE(layersOf(first.get()).at(1)->TextObject->size(), firstTexts);
    QVERIFY(layersOf(second.get(), 1).first()->TextObject->isEmpty());
    // Numbering starts again at 1 with the second conversion instead of going on from the first
    // model's highest ID.
    QCOMPARE(pagesOf(second.get()).first()->ID.id, 1);
    QVERIFY(layers.at(2)->PathObject->first()->ID.id > 3);
}

// New pictures are saved and listed once each; a picture to update only moves its object.
void TestDocOFDConvertor::imageBlocks()
{
    const std::unique_ptr<DocPassage> passage(DocPassage::createEmptyPassage());
    DocPage* page = addPage(passage.get());
    DocImageBlock* first = addImage(page, DocPage::Body, QRectF(10, 10, 40, 20), Qt::red);
    addImage(page, DocPage::Body, QRectF(60, 10, 40, 20), Qt::green);
    DocImageBlock* kept = addImage(page, DocPage::Body, QRectF(10, 60, 40, 20), Qt::blue);
    // Stands for a picture that already has a resource, number 77. Change state 2 asks for an
    // update, where the other two blocks are new.
    kept->imageId = 77;
    kept->getBlock()->SetChange(2);
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage.get()));
    const QVector<CT_Image*> images = *layersOf(model.get()).first()->ImageObject;
    QCOMPARE(images.size(), 3);
    const QVector<CT_MultiMedia*> media = *model->Documents->first()->DocumentResources->first()->MultiMedias;
    // Three images but two resources: the updated block refers to its old resource and saves no
    // file.
    QCOMPARE(media.size(), 2);
    QCOMPARE(images.at(0)->ResourceID.id, media.at(0)->ID.id);
    QCOMPARE(media.at(0)->MediaFile, first->getFileName());
    QCOMPARE(media.at(0)->Format, QStringLiteral("JPEG"));
    const QDir res(passage->getCurrTempPath() + "/Doc_0/Res");
    QCOMPARE(res.entryList(QDir::Files).size(), 2);
    // Looks at the file's content rather than its name: a real JPEG with the 40 by 20 pixels of
    // the block.
    QCOMPARE(EditorProbe::identify(res.filePath(first->getFileName())), QStringLiteral("JPEG 40x20"));
    // An update gets no new ID. UpdateState carries the block's state over and ResourceID keeps
    // the number 77.
    QVERIFY(images.at(2)->ID.isNull);
    QCOMPARE(images.at(2)->UpdateState, 2);
    QCOMPARE(images.at(2)->ResourceID.id, 77);
    // Registering 77 keeps new objects from taking that number.
    QVERIFY(convertor.getIdTable()->contains(77));
    // The passage keeps copies of the new pictures' resources.
    QCOMPARE(passage->getPublicRes()->size(), 2);
    // Separate objects, so deleting the model does not take the passage's resources with it.
    QVERIFY(passage->getPublicRes()->first()->MultiMedias->first() != media.at(0));
    // State 0 means written, and this is what makes a later conversion pass over the block.
    QCOMPARE(first->getBlock()->GetBlockChange(), 0);
}

namespace {
// The size of the first table's frame on the first page, in whole pixels.
QSize firstFrameSize(DocPassage* passage)
{
    // The vector is handed to the caller and deleted here; the blocks in it stay with the page.
    const std::unique_ptr<QVector<DocBlock*>> blocks(passage->getPage(0)->getBodyLayer()->getBlocks());
    return blocks->first()->size().toSize();
}
}

// Traces the numbering with eight IDs taken. The page gets 9 and the layer 10, then each table
// gets one ID for its image object and the next for its media entry: 11 and 12, 13 and 14.
// Two-digit IDs start in the middle of this document.
void TestDocOFDConvertor::tablesAfterTenIds()
{
    const std::unique_ptr<DocPassage> passage(DocPassage::createEmptyPassage());
    DocPage* page = addPage(passage.get());
    addTable(page, DocPage::Body, QRectF(100, 200, 300, 80), 2, 2, charFormat(kSans, 10));
    addTable(page, DocPage::Body, QRectF(100, 400, 300, 80), 2, 2, charFormat(kSans, 10));
    const std::unique_ptr<ID_Table> table(filledTable({1, 2, 3, 4, 5, 6, 7, 8}));
    passage->setTableID(table.get());
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage.get()));
    const QVector<CT_Image*> images = *layersOf(model.get()).first()->ImageObject;
    const QVector<CT_MultiMedia*> media = *model->Documents->first()->DocumentResources->first()->MultiMedias;
    QCOMPARE(images.size(), 2);
    QCOMPARE(images.at(0)->ID.id, 11);
    QCOMPARE(media.at(0)->ID.id, 12);
    QCOMPARE(images.at(1)->ID.id, 13);
    QCOMPARE(media.at(1)->ID.id, 14);
    QVERIFY(QRegularExpression("^[0-9a-f]{32}\\.jpg$").match(media.at(0)->MediaFile).hasMatch());
    // Both tables have the same size and format. With equal names the second picture would replace
    // the first in the resource folder.
    QVERIFY(media.at(0)->MediaFile != media.at(1)->MediaFile);
    const QString picture = passage->getCurrTempPath() + "/Doc_0/Res/" + media.at(0)->MediaFile;
    // At 96 pixels to the inch, 100 pixels are 100 * 25.4 / 96 = 26.4583 mm, and 200 pixels are
    // 52.9167 mm.
    QVERIFY(UnitTool::equal(images.at(0)->Boundary.x, 26.4583));
    QVERIFY(UnitTool::equal(images.at(0)->Boundary.y, 52.9167));
    // The picture reaches 4 pixels beyond the frame, and so does its box.
    const QSize frame = firstFrameSize(passage.get());
    const QImage saved(picture);
    // A frame 300 pixels wide, for example, has a picture 304 pixels wide. The box has to grow by
    // the same 4 pixels, or the reader would scale the picture.
    QCOMPARE(saved.size(), frame + QSize(4, 4));
    QVERIFY(UnitTool::equal(images.at(0)->Boundary.width, UnitTool::pixelToMM(frame.width() + 4)));
    QVERIFY(UnitTool::equal(images.at(0)->Boundary.height, UnitTool::pixelToMM(frame.height() + 4)));
}

namespace {
// Mean grey difference per pixel, from 0 to 255. Images of different size get 255, the largest
// possible value, so they fail any limit. Two null images would give 0 / 0, which is not a number,
// so callers check for null themselves.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return sum / (a.width() * a.height());
}

// The bottom right 24 by 24 pixels, where a focused frame would show its resize grip.
QImage corner(const QImage& image)
{
    return image.copy(image.width() - 24, image.height() - 24, 24, 24);
}

// Converts the passage with a new convertor and loads the table's picture from the working folder,
// so the result shows the file as saved, JPEG losses included.
QImage tablePicture(DocPassage* passage)
{
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(passage));
    const CT_Layer* body = layersOf(model.get()).at(1);
    // The table's picture is the last resource in both calls: in the first it follows the ordinary
    // picture, in the second it is the only one, as the ordinary picture is already written.
    const CT_MultiMedia* media = model->Documents->first()->DocumentResources->first()->MultiMedias->last();
    if (body->ImageObject->isEmpty())
        return QImage();
    return QImage(passage->getCurrTempPath() + "/Doc_0/Res/" + media->MediaFile);
}
}

// The picture of a table is the page at zoom 1, however the view is zoomed and scrolled.
void TestDocOFDConvertor::zoomedTable()
{
    Contract doc;
    doc.passage->resize(600, 500);
    doc.passage->show();
    const QImage plain = tablePicture(doc.passage.get());
    // Keyboard focus takes effect only in the active window, so the window is activated before the
    // table's frame gets the focus.
    QApplication::setActiveWindow(doc.passage.get());
    doc.table->getBlock()->setFocus();
    // Zoom comes before scrolling, since the larger scale gives the scroll bars the range these
    // values need.
    doc.passage->setScale(2.0);
    doc.passage->verticalScrollBar()->setValue(700);
    doc.passage->horizontalScrollBar()->setValue(300);
    const QImage zoomed = tablePicture(doc.passage.get());
    QVERIFY(!plain.isNull());
    QVERIFY2(meanDifference(plain, zoomed) < 2, qPrintable(QString::number(meanDifference(plain, zoomed))));
    // No resize grip of the focused frame in its corner.
    QVERIFY(meanDifference(corner(plain), corner(zoomed)) < 4);
    // The table itself: its border lines and cell texts are dark.
    int dark = 0;
    // Two blank pictures would also agree with each other, so the content is checked by itself.
    // The comparison adds 1 for each pixel darker than grey 100.
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x)
            dark += qGray(plain.pixel(x, y)) < 100;
    }
    // More dark pixels than two lines across the full width would give.
    QVERIFY(dark > plain.width() * 2);
}

void TestDocOFDConvertor::nullVersionOrType_data()
{
    QTest::addColumn<bool>("nullVersion");
    QTest::addColumn<bool>("nullType");
    QTest::addColumn<QString>("message");
    QTest::newRow("version") << true << false << "Invalid Value in Version in OFD: null";
    QTest::newRow("type") << false << true << "Invalid Value in DocType in OFD: null";
    // With both values null the message names DocType, which fixes the order of the two checks.
    QTest::newRow("both: the type first") << true << true << "Invalid Value in DocType in OFD: null";
}

// A refused conversion leaves no model and every block still to write.
void TestDocOFDConvertor::nullVersionOrType()
{
    QFETCH(bool, nullVersion);
    QFETCH(bool, nullType);
    QFETCH(QString, message);
    Contract doc;
    if (nullVersion)
        doc.passage->version = QString();
    if (nullType)
        doc.passage->docType = QString();
    Doc_OFDConvertor convertor;
    try {
        // The delete frees the model should the call return one, before QFAIL leaves the function.
        delete convertor.doc_to_ofd(doc.passage.get());
        QFAIL("no exception");
    } catch (const InvalidValueException& e) {
        // Compares the end of the message only, so the exception may put something in front of it.
        QVERIFY2(e.getMessage().endsWith(message), qPrintable(e.getMessage()));
    }
    // State 1 is that of a block not yet written, against 0 after a successful conversion; the
    // passage can be converted again once its values are set.
    QCOMPARE(doc.text->getBlock()->GetBlockChange(), 1);
}

void TestDocOFDConvertor::unwritablePictures_data()
{
    QTest::addColumn<QString>("blocker"); // a file where a folder must go
    QTest::addColumn<bool>("emptyPicture");
    // A file called Doc_0/Res keeps the folder of that name from being made; in the next row the
    // file takes the place of the folder above it. The last row blocks nothing and relies on a
    // picture that has nothing to save.
    QTest::newRow("resource folder") << "Doc_0/Res" << false;
    QTest::newRow("document folder") << "Doc_0" << false;
    QTest::newRow("picture without pixels") << "" << true;
}

// A picture that cannot be saved fails the conversion with the file's name; nothing leaks.
void TestDocOFDConvertor::unwritablePictures()
{
    QFETCH(QString, blocker);
    QFETCH(bool, emptyPicture);
    Contract doc;
    QTemporaryDir work;
    // A fresh working folder, so that the blocker can be put in place before the conversion makes
    // its folders.
    doc.passage->setCurrTempPath(work.path());
    if (!blocker.isEmpty()) {
        // Makes the blocker's parent: Doc_0 for "Doc_0/Res". For "Doc_0" that is the work folder
        // itself, which exists, and mkpath() then simply succeeds.
        QVERIFY(QDir().mkpath(QFileInfo(work.filePath(blocker)).path()));
        QVERIFY(EditorProbe::writeFile(work.filePath(blocker), "not a folder"));
    }
    if (emptyPicture) {
        // A default QPixmap is null, and Qt refuses to save one.
        QPixmap none;
        doc.picture->setImage(none);
    }
    Doc_OFDConvertor convertor;
    try {
        delete convertor.doc_to_ofd(doc.passage.get());
        QFAIL("no exception");
    } catch (const WritingFileException& e) {
        QVERIFY2(e.getMessage().contains(work.path() + "/Doc_0/Res/"), qPrintable(e.getMessage()));
    }
    QCOMPARE(doc.picture->getBlock()->GetBlockChange(), 1);
    // The passage gets its copies of new resources only from a conversion that succeeds, so it
    // never lists a file that could not be saved.
    QVERIFY(doc.passage->getPublicRes()->isEmpty());
}

void TestDocOFDConvertor::ownership_data()
{
    QTest::addColumn<bool>("modelFirst");
    QTest::newRow("model first") << true;
    QTest::newRow("passage first") << false;
}

// The model shares nothing with the passage: either may go first, the other still writes.
void TestDocOFDConvertor::ownership()
{
    QFETCH(bool, modelFirst);
    // Held by a pointer so that the document can be destroyed in the middle of the test.
    auto doc = std::make_unique<Contract>();
    // The test stays the owner and deletes the signatures at the end, after the passage is gone in
    // both rows.
    auto* signatures = new Signatures;
    auto* entry = new CT_Signature("Seal", "Sign_0/Signature.xml", "Doc_0/Signs/Signatures.xml");
    entry->setID(1);
    signatures->SignatureEntries->append(entry);
    doc->passage->addSignatures(signatures);
    doc->passage->getDocInfo()->CustomDatas->append(QStringList({"Name", "value"}));
    Doc_OFDConvertor convertor;
    std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc->passage.get()));
    const Signatures* copied = model->SignatureLists->first();
    QVERIFY(copied && copied != signatures);
    QCOMPARE(copied->SignatureEntries->first()->ID.id, 1);
    // Checks both sides of a deep copy: another object, but equal custom data.
    QVERIFY(model->DocBodys->first()->DocInfo != doc->passage->getDocInfo());
    QCOMPARE(*model->DocBodys->first()->DocInfo->CustomDatas, *doc->passage->getDocInfo()->CustomDatas);
    QTemporaryDir dir;
    if (modelFirst) {
        QVERIFY(writePackage(model.get(), doc->passage.get(), dir.filePath("out"), dir.filePath("a.ofd")));
        model.reset();
        // Reading the passage's own paths and signatures after the model's end would hit freed
        // memory if the model had taken them over instead of copying them.
        QCOMPARE(doc->line->getCTPaths().size(), 1);
        QCOMPARE(doc->passage->getSignatures()->SignatureEntries->size(), 1);
        doc.reset();
    } else {
        // The path is copied out first, because the passage is already destroyed when the writer
        // needs it.
        const QString work = doc->passage->getCurrTempPath();
        doc.reset();
        OFDWriter writer(model.get(), dir.filePath("out") + "/");
        writer.setSourcePath(work);
        QVERIFY(writer.writeOFD());
        model.reset();
    }
    delete signatures;
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below,
// after the class. QTEST_MAIN provides the application object that the widgets need.
QTEST_MAIN(TestDocOFDConvertor)
#include "tst_doc_ofdconvertor.moc"
