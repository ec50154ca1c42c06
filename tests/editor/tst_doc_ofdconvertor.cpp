#include "EditedDocument.h"
#include "LoadRecorder.h"

#include "doc_ofdconvertor.h"

#include "CT_CommonData.h"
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

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace EditedDocument;

namespace {
QVector<Page*> pagesOf(OFD* model)
{
    return *model->Documents->first()->Pages->PageList;
}

// The record kinds the reader makes of a page: per layer in file order its paths, images, texts.
QList<int> recordKinds(const Page* page)
{
    QList<int> kinds;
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

QStringList layerTypes(const Page* page)
{
    QStringList types;
    for (const CT_Layer* layer : qAsConst(*page->Layers))
        types << layer->Type;
    return types;
}

// Writes the model as a package file from the passage's working folder.
bool writePackage(OFD* model, DocPassage* passage, const QString& folder, const QString& file)
{
    OFDWriter writer(model, folder + QLatin1Char('/'));
    writer.setSourcePath(passage->getCurrTempPath());
    return writer.writeOFD() && ZipTool::compressDir(file, folder, false);
}
}

class TestDocOFDConvertor : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
};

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
    unzip.start("unzip", {"-tq", file});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.exitCode(), 0);

    LoadRecorder recorder;
    recorder.start(file);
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
        QCOMPARE(kinds, recordKinds(pages.at(n)));
    }
    QVERIFY(recordKinds(pages.at(0)).count(OfdDrawData::Text) >= 8);
    ZipTool::deleteFolder(recorder.tempPath);
}

QTEST_MAIN(TestDocOFDConvertor)
#include "tst_doc_ofdconvertor.moc"
