/*
 * Checks how seals survive the conversion from a sealed OFD package to a DocPassage and back.
 * Before each test, init writes a two-page package and stamps both pages with signing material
 * made once for the whole run; convert then parses and converts it. The seal blocks are compared
 * with the records the reader builds from the same signature entries. The round trip also writes
 * the passage out as a new package and loads that again, comparing texts, seals, sizes and
 * document details.
 */
#include "ofd_docconvertor.h"

#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "docsealblock.h"
#include "doc_ofdconvertor.h"
#include "docdatadelegate.h"
#include "pageinfo.h"
#include "rdpkidelegate.h"
#include "rdparseofd.h"

#include "CT_CommonData.h"
#include "CT_DocInfo.h"
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "OFD.h"
#include "OFDParser.h"
#include "OFDWriter.h"
#include "CT_Text.h"
#include "DocBody.h"
#include "Document.h"
#include "ID_Table.h"
#include "Page.h"
#include "Pages.h"
#include "TextCode.h"
#include "ZipTool.h"
#include "Signature.h"
#include "Signatures.h"
#include "UnitTool.h"
#include "WorkRoot.h"

#include "CryptoFixtures.h"
#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "SigningMaterial.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Used both to create the signing material and to stamp with it, so the two always agree.
const char kPin[] = "123456";

// Frees the vector that getBlocks allocates, not the blocks it points to. The pointers are good
// only while the passage lives.
QVector<DocBlock*> blocksOf(DocPage* page, DocPage::Layer layer)
{
    const std::unique_ptr<QVector<DocBlock*>> blocks(page->getLayer(layer)->getBlocks());
    return *blocks;
}

// Null for a block that is not a seal. The record is borrowed from the block, and callers must not
// delete it.
CT_SealData* recordOf(DocBlock* block)
{
    auto* seal = qobject_cast<DocSealBlock*>(block->widget());
    return seal ? seal->getCT_SealData() : nullptr;
}

// The one file below `folder` whose path ends with `tail`.
QString fileEndingWith(const QString& folder, const QString& tail)
{
    // Returns the first match in directory order, so the tail has to be specific enough to fit one
    // file. Without a match the result is empty.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(tail))
            return path;
    }
    return QString();
}

bool replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = PackageFixture::readFile(path);
    // Reports failure when the text is not found, so that a test cannot carry on with an unchanged
    // file. Otherwise each occurrence is replaced.
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One run of a page as the reader would place it: its text and its baseline in page pixels.
struct Run
{
    QString text;
    double baseline;
};

// Converts at 96 pixels per inch without rounding, so 25.4 mm gives 96.
double pixels(double mm)
{
    return mm * 96 / 25.4;
}

// The page's own area goes first; a page without one takes the area common to the document. The
// result is in millimetres.
QSizeF pageSize(const OFD& model, const Page* page)
{
    const Document* document = model.Documents->first();
    const CT_PageArea* area = page->Area ? page->Area : document->CommonData->PageArea;
    return QSizeF(area->PhysicalBox.width, area->PhysicalBox.height);
}

// The visible characters of every run of the page, layers in order (blanks may be written as
// gaps); fonts that do not resolve are counted.
QList<Run> runsOf(const OFD& model, const Page* page, int* unresolvedFonts)
{
    QList<Run> runs;
    const ID_Table* ids = model.Documents->first()->IDTable;
    for (const CT_Layer* layer : qAsConst(*page->Layers)) {
        for (const CT_Text* text : qAsConst(*layer->TextObject)) {
            // The null check has to come first, as the identifier is looked up only for a font
            // reference that is set. The count is added to the caller's variable, which must start
            // at a known value.
            if (text->Font.isNull || !ids->getItem<CT_Font>(int(text->Font.id)))
                ++*unresolvedFonts;
            for (const TextCode* run : qAsConst(*text->TextCodes)) {
                // Runs consisting only of blanks disappear here, so that gaps and blanks compare
                // alike.
                const QString visible = QString(run->Text).remove(QRegularExpression(QStringLiteral("\\s")));
                if (!visible.isEmpty())
                    runs.append({visible, pixels(text->Boundary.y + run->Y)});
            }
        }
    }
    return runs;
}

// The written runs in order make up the original ones, each starting within 3 px of its baseline.
bool sameRuns(const QList<Run>& original, const QList<Run>& written, QString* why)
{
    // Index of the next written piece not yet used up; it only moves forward, so the order of the
    // runs is checked too.
    int next = 0;
    for (const Run& run : original) {
        if (next >= written.size()) {
            *why = QStringLiteral("missing: ") + run.text;
            return false;
        }
        if (qAbs(written.at(next).baseline - run.baseline) > 3) {
            *why = QStringLiteral("%1 at %2 instead of %3").arg(run.text).arg(written.at(next).baseline).arg(run.baseline);
            return false;
        }
        QString joined;
        // One original run may come back in several pieces: "abcd" accepts "ab" followed by "cd".
        // A piece reaching beyond the run, such as "abcde", makes the joined text differ. Only the
        // first piece has its baseline compared.
        while (next < written.size() && joined.size() < run.text.size())
            joined += written.at(next++).text;
        if (joined != run.text) {
            *why = joined + QStringLiteral(" instead of ") + run.text;
            return false;
        }
    }
    // Pieces left over at the end mean text that the original did not have.
    if (next != written.size())
        *why = QStringLiteral("more: ") + written.at(next).text;
    return next == written.size();
}

// What a seal shows to the user, kept as copies so that it can still be compared after its record
// has been deleted.
struct SealLook
{
    QString name;
    QImage picture;
    QByteArray signCert;
    int certStatus;
};

SealLook lookOf(const CT_SealData& record)
{
    // Loads the picture at once, as records of the two packages may name different files for the
    // same image.
    return {record.sealName, QImage(record.picPath), record.signCert, record.certStatus};
}

// A model and the passage made from it. The seal records point into the model, so the passage is
// declared last and destroyed first.
struct Converted
{
    std::unique_ptr<OFD> model;
    std::unique_ptr<DocPassage> passage;
};
}

class TestOfdDocConvertorSeals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneBlockPerSealedPage();
    void recordSeesChangedFiles();
    void damagedEntries_data();
    void damagedEntries();
    void roundTrip_data();
    void roundTrip();
    // Last: it takes the signer's root out of the trusted ones.
    void untrustedRoot();

private:
    // The caller has to keep the whole result alive while it uses blocks or records from it.
    Converted convert() const;

    // The signing files stay here for the whole run, while m_work is replaced before each test.
    // m_pkg names the sealed package folder, which cleanup removes by hand.
    QTemporaryDir m_dir;
    SigningMaterial m_material;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_pkg;
};

void TestOfdDocConvertorSeals::initTestCase()
{
    // Made once, since the tests share the same signer and seal.
    QVERIFY(m_material.make(m_dir.path(), QStringLiteral("Converter"), QString::fromLatin1(kPin)));
}

// generated(2), sealed once on each page.
void TestOfdDocConvertorSeals::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_pkg = QDir::cleanPath(WorkRoot::createFolder(QStringLiteral("sealed")));
    QVERIFY(PackageFixture::writeFolder(m_pkg, PackageFixture::generated(2)));
    DocDataDelegate doc;
    doc.setTempPath(m_pkg);
    doc.setCerDataPath(m_material.pfxPath());
    doc.setSealDataPath(m_material.sealPath());
    doc.setStampPin(QString::fromLatin1(kPin));
    QList<CT_SealData*> made;
    // Stamping hands out a new record through this signal. They are collected to be deleted once
    // both pages are done.
    connect(&doc, &DocDataDelegate::signals_SignOFDFinsh, this, [&made](CT_SealData* record, int) { made << record; });
    // The paths and the PIN have to be set before this. Pages count from 0, and a result of 0
    // means the stamp succeeded.
    QCOMPARE(doc.stampFile(0, QPointF(200, 300)), 0);
    QCOMPARE(doc.stampFile(1, QPointF(400, 500)), 0);
    qDeleteAll(made);
    // The list made for the first seal is the caller's.
    delete doc.getSignatures();
}

void TestOfdDocConvertorSeals::cleanup()
{
    // The conversion puts its pictures into a folder beside the package, named after it with "img"
    // added.
    WorkRoot::removePath(m_pkg + QStringLiteral("img"));
    WorkRoot::removePath(m_pkg);
}

Converted TestOfdDocConvertorSeals::convert() const
{
    Converted result;
    result.model.reset(OFDParser(m_pkg + QStringLiteral("/OFD.xml")).ofd);
    // A package that does not parse leaves both members null, which the tests notice by checking
    // the passage.
    if (result.model) {
        OFD_DocConvertor convertor;
        result.passage.reset(convertor.ofd_to_doc(result.model.get()));
    }
    return result;
}

// Takes the reader's record of the same signature entry as the yardstick for the record in each
// seal block.
void TestOfdDocConvertorSeals::oneBlockPerSealedPage()
{
    const Converted doc = convert();
    QVERIFY(doc.passage);
    const QVector<CT_Signature*>& entries = *doc.model->SignatureLists->first()->SignatureEntries;
    QCOMPARE(entries.size(), 2);
    for (int i = 0; i < 2; ++i) {
        DocPage* page = doc.passage->getPage(i);
        // The conversion alone makes no text blocks, and seals go into the background layer.
        QVERIFY(blocksOf(page, DocPage::Body).isEmpty());
        const QVector<DocBlock*> blocks = blocksOf(page, DocPage::Background);
        QCOMPARE(blocks.size(), 1);
        CT_SealData* record = recordOf(blocks.first());
        QVERIFY(record);
        const std::unique_ptr<CT_SealData> reader(RdParseOfd::sealRecord(entries.at(i), i));
        const CT_StampAnnot* stamp = entries.at(i)->SignatureList->first()->SignedInfo->StampAnnot;
        // The block sits at the corner of the stamp's box, converted from millimetres.
        QCOMPARE(blocks.first()->pos(), QPointF(UnitTool::mmToPixel(stamp->Boundary.x), UnitTool::mmToPixel(stamp->Boundary.y)));
        QVERIFY(record->picWidth > 0);
        // The block is expected at four times the picture size kept in the record.
        QCOMPARE(blocks.first()->size(), QSizeF(4 * record->picWidth, 4 * record->picHeight));
        QCOMPARE(record->sealName, reader->sealName);
        QVERIFY(!record->sealName.isEmpty());
        QCOMPARE(record->picWidth, reader->picWidth);
        // Compares the pixels and not the paths, which may differ. Two images that failed to load
        // would be equal as well, hence the null check that follows.
        QCOMPARE(QImage(record->picPath), QImage(reader->picPath));
        QVERIFY(!QImage(record->picPath).isNull());
        QCOMPARE(record->signCert, reader->signCert);
        QVERIFY(!record->signCert.isEmpty());
        // The record must point at the signature data of the model itself, which is why the model
        // has to outlive it.
        QCOMPARE(record->signedInfo, entries.at(i)->SignatureList->first()->SignedInfo);
        QCOMPARE(record->certStatus, 0);
        QVERIFY(!record->docChanged);
    }
}

// Trusts only an unrelated root, so the signer's certificate no longer leads to a trusted one. The
// seal must still appear, with status 1 instead of the 0 seen in oneBlockPerSealedPage.
void TestOfdDocConvertorSeals::untrustedRoot()
{
    const TestIdentity other =
        TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Other Root"));
    QVERIFY(trustOnly(other.certificate(), m_work->filePath(QStringLiteral("trust"))));
    const Converted doc = convert();
    const QVector<DocBlock*> blocks = blocksOf(doc.passage->getPage(0), DocPage::Background);
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(recordOf(blocks.first())->certStatus, 1);
}

void TestOfdDocConvertorSeals::recordSeesChangedFiles()
{
    const Converted doc = convert();
    CT_SealData* record = recordOf(blocksOf(doc.passage->getPage(0), DocPage::Background).first());
    // VerifySeal answers true when the files no longer match the signature, so false is the good
    // result here.
    QVERIFY(!RdParseOfd::VerifySeal(record));
    const QString content = m_pkg + QStringLiteral("/Doc_0/Pages/Page_0/Content.xml");
    // Changes one digit of a position; the file keeps its length and stays readable, but its
    // digest is another one.
    QVERIFY(replaceInFile(content, "Boundary=\"20 ", "Boundary=\"21 "));
    // The same record is asked again without a new conversion, so it has to read the files afresh
    // at each call.
    QVERIFY(RdParseOfd::VerifySeal(record));
}

// The second column is the number of seal blocks expected on the damaged page.
void TestOfdDocConvertorSeals::damagedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("blocks");
    QTest::newRow("value of another entry") << "forged" << 1;
    QTest::newRow("unreadable value") << "unreadable" << 1;
    QTest::newRow("no stamp annotation") << "no stamp" << 0;
}

// Damages the entry of the second page on disk before converting. The seal on the first page must
// come through in each case.
void TestOfdDocConvertorSeals::damagedEntries()
{
    QFETCH(QString, damage);
    QFETCH(int, blocks);
    // The second page's entry.
    const QString signature = fileEndingWith(m_pkg, QStringLiteral("_1/Signature.xml"));
    QVERIFY(!signature.isEmpty());
    const QString value = QFileInfo(signature).dir().filePath(QStringLiteral("SignedValue.dat"));
    if (damage == QLatin1String("forged")) {
        // The entry names the first entry's value, which verifies against that entry's Signature.xml.
        const QString first = fileEndingWith(m_pkg, QStringLiteral("_0/SignedValue.dat"));
        QVERIFY(!first.isEmpty());
        // The entry's own value goes away, leaving the other entry's file as the only one it can
        // refer to.
        QVERIFY(QFile::remove(value));
        const QByteArray other = QFileInfo(QFileInfo(first).path()).fileName().toUtf8();
        // The path climbs out of the entry's folder into the folder of the first entry, whose name
        // is in `other`.
        QVERIFY(replaceInFile(signature, ">SignedValue.dat<", ">../" + other + "/SignedValue.dat<"));
    } else if (damage == QLatin1String("unreadable")) {
        QFile file(value);
        // Opening for writing empties the file first, and the end of the block closes it before
        // the conversion reads it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a signature value");
    } else {
        QByteArray bytes = PackageFixture::readFile(signature);
        const int from = bytes.indexOf("<ofd:StampAnnot");
        QVERIFY(from > 0);
        // Removes the element up to and including its closing mark, which is 2 characters long.
        bytes.remove(from, bytes.indexOf("/>", from) + 2 - from);
        QFile file(signature);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const Converted doc = convert();
    QVERIFY(doc.passage);
    QCOMPARE(blocksOf(doc.passage->getPage(0), DocPage::Background).size(), 1);
    const QVector<DocBlock*> found = blocksOf(doc.passage->getPage(1), DocPage::Background);
    // A value that fails still leaves a stamp with a page and a place to show. Without the stamp
    // annotation there is neither, so no block is made.
    QCOMPARE(found.size(), blocks);
    if (blocks == 0)
        return;
    CT_SealData* record = recordOf(found.first());
    // Name and certificate must stay empty, so that the seal does not pass under the identity of
    // another entry.
    QVERIFY(record->sealName.isEmpty());
    QVERIFY(record->signCert.isEmpty());
    QCOMPARE(record->certStatus, 1);
    QVERIFY(!record->problem.isEmpty());
    // Only the entry's own seal file may still give its picture, as the reader shows it.
    QCOMPARE(found.first()->size(), QSizeF(4 * record->picWidth, 4 * record->picHeight));
}

void TestOfdDocConvertorSeals::roundTrip_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("sampleV1") << "sampleV1";
    QTest::newRow("generated 3") << "generated";
    QTest::newRow("sealed") << "sealed";
}

// Texts as text blocks and seals as seal blocks come back from the written package.
void TestOfdDocConvertorSeals::roundTrip()
{
    QFETCH(QString, package);
    // The sealed case works on the package from init; the other two get a folder of their own,
    // removed at the end.
    QString folder = m_pkg;
    if (package != QLatin1String("sealed")) {
        folder = QDir::cleanPath(WorkRoot::createFolder(QStringLiteral("plain")));
        QVERIFY(PackageFixture::writeFolder(folder, package == QLatin1String("sampleV1") ? PackageFixture::sampleV1()
                                                                                          : PackageFixture::generated(3)));
    }
    QSharedPointer<OFD> source(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    QVERIFY(source);
    // Copies the list of pointers, not the pages. After the source is released below, only the
    // number of pages may be used.
    const QVector<Page*> pages = *source->Documents->first()->Pages->PageList;
    const CT_DocInfo* sourceInfo = source->DocBodys->first()->DocInfo;
    const QStringList info{sourceInfo->DocID, sourceInfo->Title, sourceInfo->Author};
    QList<QSizeF> sizes;
    QList<QList<Run>> runs;
    QList<QList<SealLook>> seals;
    int unresolved = 0;
    for (int i = 0; i < pages.size(); ++i) {
        sizes << pageSize(*source, pages.at(i));
        runs << runsOf(*source, pages.at(i), &unresolved);
        seals << QList<SealLook>();
    }
    // An unsigned package has no list, and value(0) then gives null instead of failing; the loop
    // runs over an empty vector.
    const Signatures* list = source->SignatureLists->value(0);
    for (const CT_Signature* entry : list ? *list->SignatureEntries : QVector<CT_Signature*>()) {
        // Turns the page identifier into an index. This holds because the pages of these packages
        // are identified from 1 in page order.
        const int page = int(entry->SignatureList->first()->SignedInfo->StampAnnot->PageRef.id) - 1;
        const std::unique_ptr<CT_SealData> record(RdParseOfd::sealRecord(entry, page));
        seals[page] << lookOf(*record);
    }

    OFD_DocConvertor convertor;
    std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(source));
    for (int i = 0; i < pages.size(); ++i) {
        // The conversion makes no text blocks itself, so they are added here, each into the layer
        // that fits its source layer.
        for (CT_Layer* layer : qAsConst(*pages.at(i)->Layers)) {
            for (CT_Text* text : qAsConst(*layer->TextObject))
                convertor.insertCT_TextTest(passage->getPage(i), OFD_DocConvertor::layerOf(layer), text);
        }
    }
    // The passage alone keeps the model alive now, for its seal records too.
    source.reset();
    // Checking a seal goes through its signature data, so this would fail if the passage did not
    // hold on to the model.
    for (int i = 0; i < pages.size(); ++i) {
        for (DocBlock* block : blocksOf(passage->getPage(i), DocPage::Background))
            QVERIFY(!RdParseOfd::VerifySeal(recordOf(block)));
    }
    QVERIFY(!passage->getPublicRes()->isEmpty());
    Doc_OFDConvertor back;
    std::unique_ptr<OFD> written(back.doc_to_ofd(passage.get()));
    QVERIFY(written);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("round.ofd"));
    OFDWriter writer(written.get(), out.filePath(QStringLiteral("pkg/")));
    // Tells the writer where the files of the original package lie, as the passage knows only that
    // folder.
    writer.setSourcePath(passage->getCurrTempPath());
    QVERIFY(writer.writeOFD());
    QVERIFY(ZipTool::compressDir(file, out.filePath(QStringLiteral("pkg")), false));
    // The written model and the passage go before the reload, so what is checked next comes from
    // the zip file.
    written.reset();
    passage.reset();

    LoadRecorder recorder;
    recorder.start(file);
    QVERIFY(recorder.wait());
    QVERIFY(!recorder.failed);
    const OFD& read = *recorder.model;
    const CT_DocInfo* readInfo = read.DocBodys->first()->DocInfo;
    QCOMPARE(QStringList({readInfo->DocID, readInfo->Title, readInfo->Author}), info);
    const QVector<Page*> readPages = *read.Documents->first()->Pages->PageList;
    QCOMPARE(readPages.size(), pages.size());
    for (int i = 0; i < readPages.size(); ++i) {
        const QSizeF size = pageSize(read, readPages.at(i));
        // The sizes went through whole pixels on the way, so a deviation of up to 0.05 mm is
        // accepted.
        QVERIFY(qAbs(size.width() - sizes.at(i).width()) <= 0.05 && qAbs(size.height() - sizes.at(i).height()) <= 0.05);
        int readUnresolved = 0;
        QString why;
        QVERIFY2(sameRuns(runs.at(i), runsOf(read, readPages.at(i), &readUnresolved), &why), qPrintable(why));
        // A text whose font reference leads nowhere would still compare equal as text, so this is
        // counted separately.
        QCOMPARE(readUnresolved, 0);
        const QList<CT_SealData*> records = recorder.pages.at(i)->pkiDelegate->getCtSealData();
        // Seals are compared by position below, so the written package must also keep their order
        // on the page.
        QCOMPARE(records.size(), seals.at(i).size());
        for (int k = 0; k < records.size(); ++k) {
            const SealLook look = lookOf(*records.at(k));
            QCOMPARE(look.name, seals.at(i).at(k).name);
            QCOMPARE(look.picture, seals.at(i).at(k).picture);
            QCOMPARE(look.signCert, seals.at(i).at(k).signCert);
            QCOMPARE(look.certStatus, seals.at(i).at(k).certStatus);
            // The digests cover the page files as they were; the write-back replaced them.
            QVERIFY(records.at(k)->docChanged);
        }
    }
    int sealCount = 0;
    for (const QList<SealLook>& page : qAsConst(seals))
        sealCount += page.size();
    // Makes sure that seals were really compared: two empty lists would match as well.
    QCOMPARE(sealCount, package == QLatin1String("generated") ? 0 : 2);
    ZipTool::deleteFolder(recorder.tempPath);
    // The folder from init is left to cleanup.
    if (folder != m_pkg) {
        WorkRoot::removePath(folder + QStringLiteral("img"));
        WorkRoot::removePath(folder);
    }
}

QTEST_MAIN(TestOfdDocConvertorSeals)
#include "tst_ofd_docconvertor_seals.moc"
