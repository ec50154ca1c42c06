#include "LoadRecorder.h"
#include "MemoryPackage.h"
#include "OFD.h"
#include "OFDWriter.h"
#include "Signatures.h"
#include "ZipTool.h"
#include "pageinfo.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A package written from a model built in memory opens in the reader like any other.
class TestOFDWriterLoad : public QObject
{
    Q_OBJECT
private slots:
    void writtenPackageLoads();
};

void TestOFDWriterLoad::writtenPackageLoads()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");
    const QString out = dir.filePath("out");
    QVERIFY(MemoryPackage::writeSources(source));
    const std::unique_ptr<OFD> model(MemoryPackage::converterLike(source));
    OFDWriter writer(model.get(), out + "/");
    writer.setSourcePath(source);
    QVERIFY(writer.writeOFD());
    const QString file = dir.filePath("written.ofd");
    QVERIFY(ZipTool::compressDir(file, out, false));

    LoadRecorder recorder;
    recorder.start(file);
    QVERIFY(recorder.wait());
    QVERIFY(!recorder.failed);
    QCOMPARE(recorder.events, QStringList({"sign", "page 0"}));
    QVERIFY(recorder.signatures);
    QCOMPARE(recorder.signatures->SignatureEntries->size(), 1);
    QCOMPARE(recorder.pages.size(), 1);
    // The layer's path, image and text, and the path of its nested page block.
    QCOMPARE(recorder.records.at(0).size(), 4);
    ZipTool::deleteFolder(recorder.tempPath);
}

QTEST_MAIN(TestOFDWriterLoad)
#include "tst_ofdwriter_load.moc"
