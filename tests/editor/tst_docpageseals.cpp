/*
 * Tests placing electronic seals on the pages of an OFD document, and checks the outcome in the
 * page's frames and records, in the XML under the Signs folder, and in what the reader loads from
 * the zipped package. Every test starts from a freshly written package folder. A passage is
 * pointed at that folder, a page is given a certificate, a seal and the PIN, and only then can a
 * press or a direct call sign. Most tests then read the XML or reopen the package; the others
 * cover refused attempts, prompts, digests, tooltips and the numbering of signature entries.
 */
#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "InvalidValueException.h"
#include "LoadRecorder.h"
#include "ModalAnswerer.h"
#include "PackageFixture.h"
#include "References.h"
#include "SealDo.h"
#include "Signature.h"
#include "Signatures.h"
#include "SigningMaterial.h"
#include "TestSeal.h"
#include "UnitTool.h"
#include "ZipTool.h"
#include "EditedDocument.h"
#include "EditorProbe.h"
#include "OFD.h"
#include "OFDWriter.h"
#include "doc_ofdconvertor.h"
#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "docsealblock.h"
#include "rdpkidelegate.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Used both to make the signing material and to answer the prompt. pinPrompt() searches the log
// for this text, so it should be a value that does not turn up in messages by chance.
const QString kPin = QStringLiteral("246810");

// A file that cannot be parsed gives a null element, whose children and attributes read as empty
// strings, so a comparison fails instead of crashing. Namespace processing is off, which is why
// callers search for names with the "ofd:" prefix.
QDomElement rootOf(const QString& path)
{
    QDomDocument document;
    document.setContent(PackageFixture::readFile(path));
    return document.documentElement();
}

QDomElement annotOf(const QString& signatureFile)
{
    return rootOf(signatureFile).firstChildElement("ofd:SignedInfo").firstChildElement("ofd:StampAnnot");
}

// The package with its document folder renamed.
PackageFixture::Files withDocRoot(const PackageFixture::Files& files, const QString& folder)
{
    PackageFixture::Files moved;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QString name = it.key();
        QByteArray bytes = it.value();
        // The offset 5 keeps the slash: "Doc_0/Pages/x" becomes folder + "/Pages/x". Names outside
        // the document folder stay as they are.
        if (name.startsWith("Doc_0/"))
            name = folder + name.mid(5);
        // OFD.xml points into the document folder by path, so its text has to follow the rename.
        // The other files keep their bytes.
        if (name == "OFD.xml")
            bytes.replace("Doc_0/", (folder + "/").toUtf8());
        moved.insert(name, bytes);
    }
    return moved;
}

void moveTo(DocPage* page, QPointF scenePoint)
{
    // The event is sent straight to the viewport and handled before sendEvent() returns, so
    // callers can look at the result at once. No button is down, which makes it a hover.
    QMouseEvent move(QEvent::MouseMove, page->mapFromScene(scenePoint), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page->viewport(), &move);
}

// One more byte at the end: the file still parses, its digest changes.
bool touch(const QString& path)
{
    return EditorProbe::writeFile(path, PackageFixture::readFile(path) + '\n');
}

// The vector from getBlocks() is deleted here, but the blocks in it are not; they stay with the
// layer.
QList<DocBlock*> framesOf(DocLayer* layer)
{
    const std::unique_ptr<QVector<DocBlock*>> blocks(layer->getBlocks());
    return blocks->toList();
}

// Every message while it lives, debug lines included.
struct MessageLog
{
    MessageLog()
    {
        // Debug output can be filtered out before it reaches a handler. This rule lets every
        // category through.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        lines().clear();
        // A message handler is a plain function pointer, so the lambda cannot capture anything.
        // That is why the lines are kept in a static list and not in a member.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines() << text;
        });
    }
    // Puts back the handler that was active before and drops the filter rule, so later tests log
    // as usual.
    ~MessageLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // One list for all instances, emptied by the constructor; a second log opened during the life
    // of a first would wipe its lines.
    static QStringList& lines()
    {
        static QStringList kept;
        return kept;
    }
    QtMessageHandler previous;
};
}

// Qt Test runs init() and cleanup() around every test function and every data row, so rows do not
// see each other's package or passage. Only the signing material is shared.
class TestDocPageSeals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placedAndReopened();
    void writtenThenSealed();
    void twoSeals_data();
    void twoSeals();
    void changesAfterSigning_data();
    void changesAfterSigning();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void pinPrompt();
    void fileCheck();
    void tooltipAndPointSeals();
    void entryOfEditedDocument();
    void blockCheck();

private:
    // A passage on the package in m_pkg with `pages` pages numbered from 1, its first page ready to seal.
    void makePassage(int pages);
    // Takes the page number, counted from 1, not the list index.
    DocPage* page(int n) const;
    void prepare(DocPage* page);
    // Returns the result of addSeal(), where 0 means signed.
    long seal(DocPage* page, QPointF point);
    // The package zipped and opened by the reader's loader: the seal records per page.
    QList<QList<CT_SealData*>> reopen(LoadRecorder& recorder);

    // Lives as long as the test object and holds the signing material, unlike m_work, which is
    // replaced for each test.
    QTemporaryDir m_dir;
    SigningMaterial m_material;
    std::unique_ptr<QTemporaryDir> m_work;
    // The unpacked package inside m_work. Sealing writes here, and reopen() zips it.
    QString m_pkg;
    // Stays null in writtenThenSealed(), which uses a passage of its own, so page() and seal()
    // cannot be called there.
    std::unique_ptr<DocPassage> m_passage;
};

void TestDocPageSeals::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip all test functions, so none of them runs
    // without signing material.
    QVERIFY(m_dir.isValid());
    QVERIFY(m_material.make(m_dir.path(), QStringLiteral("Editor Seal"), kPin));
}

void TestDocPageSeals::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which deletes the previous test's
    // files. The package has two pages even where a test makes a passage with one.
    m_work = std::make_unique<QTemporaryDir>();
    m_pkg = m_work->filePath(QStringLiteral("pkg"));
    QVERIFY(PackageFixture::writeFolder(m_pkg + '/', PackageFixture::generated(2)));
}

void TestDocPageSeals::cleanup()
{
    // Runs after a failed check too, and releases the passage while its package folder still
    // exists.
    m_passage.reset();
}

// Numbers each page before it joins the passage, then sets the package path, which signing needs
// to find OFD.xml. Only page 1 is logged in; seal() does it for the others.
void TestDocPageSeals::makePassage(int pages)
{
    m_passage.reset(DocPassage::createEmptyPassage());
    for (int n = 1; n <= pages; ++n) {
        auto* added = new DocPage(nullptr);
        added->setPageNo(n);
        m_passage->appendNewPage(added);
    }
    m_passage->setCurrTempPath(m_pkg);
    prepare(page(1));
}

DocPage* TestDocPageSeals::page(int n) const
{
    // Number 1 is index 0. A number outside the passage trips the assertion in at().
    return m_passage->getPages()->at(n - 1);
}

void TestDocPageSeals::prepare(DocPage* target)
{
    target->GetSignCert(m_material.pfxPath());
    target->GetSealImg(m_dir.filePath(QStringLiteral("picture.png")), m_material.sealPath());
    // LoginCert() blocks in a modal prompt, so the answerer must exist and hold the PIN before the
    // call.
    ModalAnswerer answerer;
    answerer.answers << kPin;
    // A failed comparison returns only from this helper. The failure is recorded, but the calling
    // test runs on.
    QCOMPARE(target->LoginCert(), 0L);
}

long TestDocPageSeals::seal(DocPage* target, QPointF point)
{
    // makePassage() has already logged page 1 in, and one login is enough for several seals, as
    // tooltipAndPointSeals() shows with three.
    if (target != page(1))
        prepare(target);
    return target->addSeal(point);
}

// Gives one list per page of the package, empty for a page without seals. If zipping or loading
// fails the outer list is empty, which the callers' size checks report. The record pointers come
// from page infos held by the recorder, so callers keep it in scope while they read them.
QList<QList<CT_SealData*>> TestDocPageSeals::reopen(LoadRecorder& recorder)
{
    QList<QList<CT_SealData*>> seals;
    const QString file = m_work->filePath(QStringLiteral("signed.ofd"));
    if (!ZipTool::compressDir(file, m_pkg, false))
        return seals;
    recorder.start(file);
    if (!recorder.wait() || recorder.failed)
        return seals;
    // The loader's temporary folder is deleted before the records are asked for, so
    // getCtSealData() has to do without the unpacked files.
    ZipTool::deleteFolder(recorder.tempPath);
    for (const PageInfo* info : qAsConst(recorder.pages))
        seals << info->pkiDelegate->getCtSealData();
    return seals;
}

void TestDocPageSeals::placedAndReopened()
{
    makePassage(1);
    DocPage* first = page(1);
    m_passage->show();
    QSignalSpy signedSpy(first, &DocPage::signals_FinshSigned);
    QSignalSpy relayed(m_passage.get(), &DocPassage::signals_FinshSeal);
    // The insert type names the Body layer, yet the seal frame is expected on Background below: a
    // seal does not follow the requested layer.
    first->setInsertBlockType(DocPage::InsertBlockInfo(DocPage::Body, 3));
    first->setBlockFlag(DocPage::PlacingSeal);
    QTest::mousePress(first->viewport(), Qt::LeftButton, Qt::NoModifier, first->mapFromScene(QPointF(300, 400)));
    // One press places one seal; the page must leave placing mode by itself.
    QCOMPARE(first->getBlockFlag(), DocPage::Idle);
    QCOMPARE(signedSpy.count(), 1);
    QCOMPARE(relayed.count(), 1);

    const QList<DocBlock*> frames = framesOf(first->getBackgroundLayer());
    QCOMPARE(frames.size(), 1);
    DocBlock* frame = frames.first();
    QVERIFY(frame->isSealBlock());
    // The press point is the centre of the seal: 300 - 160 / 2 = 220 and 400 - 160 / 2 = 320.
    QCOMPARE(frame->pos(), QPointF(220, 320));
    QCOMPARE(frame->size(), QSizeF(160, 160));
    QCOMPARE(frame->Layer(), DocPage::Background);
    const CT_SealData* record = frame->getSealBlock()->getCT_SealData();
    QCOMPARE(record->sealMaker, QStringLiteral("Varnel技术"));
    QCOMPARE(record->certStatus, 0);
    QVERIFY(record->signedInfo);

    QCOMPARE(rootOf(m_pkg + "/OFD.xml").firstChildElement("ofd:DocBody").firstChildElement("ofd:Signatures").text(),
             QStringLiteral("Doc_0/Signs/Signatures.xml"));
    const ST_Loc location = m_passage->getSignatureInfo();
    QCOMPARE(location.relativePath, QStringLiteral("Doc_0/Signs/Signatures.xml"));
    // The absolute path is built on the tidied package path, so it must not contain doubled
    // slashes or dot segments.
    QCOMPARE(location.absolutePath, QDir::cleanPath(m_pkg) + "/Doc_0/Signs/Signatures.xml");
    const QDomElement annot = annotOf(m_pkg + "/Doc_0/Signs/Sign_0/Signature.xml");
    QCOMPARE(annot.attribute("PageRef"), QStringLiteral("1"));
    QCOMPARE(annot.attribute("ID"), QStringLiteral("21"));

    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = reopen(recorder);
    // The package has two pages although the passage has one. The second must come back without a
    // seal, which shows that PageRef is honoured.
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).size(), 1);
    QVERIFY(seals.at(1).isEmpty());
    const CT_SealData* loaded = seals.at(0).first();
    QCOMPARE(loaded->certStatus, 0);
    QCOMPARE(loaded->docChanged, false);
    // The position is stored through millimetres. The expected value takes the same way there and
    // back, so the rounding of both conversions is part of it.
    QCOMPARE(loaded->x, double(UnitTool::mmToPixel(UnitTool::pixelToMM(220))));
    QCOMPARE(loaded->y, double(UnitTool::mmToPixel(UnitTool::pixelToMM(320))));
}

void TestDocPageSeals::writtenThenSealed()
{
    EditedDocument::Contract doc;
    // Clears out the generated package, so that everything sealed below was written by the
    // converter and OFDWriter.
    QVERIFY(QDir(m_pkg).removeRecursively() && QDir().mkpath(m_pkg));
    doc.passage->setCurrTempPath(m_pkg);
    Doc_OFDConvertor convertor;
    const std::unique_ptr<OFD> model(convertor.doc_to_ofd(doc.passage.get()));
    OFDWriter writer(model.get(), m_pkg + '/');
    writer.setSourcePath(m_pkg);
    QVERIFY(writer.writeOFD());
    DocPage* first = doc.passage->getPages()->first();
    // Numbers the pages from 1, as makePassage() does for its own pages, before one is sealed.
    for (int n = 0; n < doc.passage->getPages()->size(); ++n)
        doc.passage->getPages()->at(n)->setPageNo(n + 1);
    // The page is prepared and sealed directly, because seal() would look for page 1 in m_passage,
    // which is null here.
    prepare(first);
    QCOMPARE(first->addSeal(QPointF(300, 400)), 0L);

    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = reopen(recorder);
    QCOMPARE(seals.size(), 2);
    QCOMPARE(seals.at(0).size(), 1);
    QVERIFY(seals.at(0).first()->isValid());
    QVERIFY(seals.at(1).isEmpty());
}

void TestDocPageSeals::twoSeals_data()
{
    QTest::addColumn<QString>("docRoot");
    QTest::newRow("Doc_0") << "Doc_0";
    // A folder name other than the usual one shows that the signature paths follow OFD.xml and not
    // a constant.
    QTest::newRow("Doc_2023") << "Doc_2023";
}

void TestDocPageSeals::twoSeals()
{
    QFETCH(QString, docRoot);
    // Without this the Doc_0 folder written by init() would stay beside the renamed one.
    QVERIFY(QDir(m_pkg).removeRecursively());
    QVERIFY(PackageFixture::writeFolder(m_pkg + '/', withDocRoot(PackageFixture::generated(2), docRoot)));
    makePassage(2);
    QCOMPARE(seal(page(1), QPointF(300, 400)), 0L);
    QCOMPARE(seal(page(2), QPointF(400, 500)), 0L);

    const QString signs = m_pkg + '/' + docRoot + "/Signs/";
    const QDomNodeList entries = rootOf(signs + "Signatures.xml").elementsByTagName("ofd:Signature");
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toElement().attribute("ID"), QStringLiteral("1"));
    // IDs and folders are numbered independently: the second entry has ID 3 but lies in Sign_1.
    QCOMPARE(entries.at(1).toElement().attribute("ID"), QStringLiteral("3"));
    QCOMPARE(annotOf(signs + "Sign_0/Signature.xml").attribute("ID"), QStringLiteral("21"));
    QCOMPARE(annotOf(signs + "Sign_1/Signature.xml").attribute("ID"), QStringLiteral("20"));
    QCOMPARE(annotOf(signs + "Sign_1/Signature.xml").attribute("PageRef"), QStringLiteral("2"));
    QCOMPARE(m_passage->getSignatureInfo().relativePath, docRoot + "/Signs/Signatures.xml");

    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = reopen(recorder);
    QCOMPARE(seals.size(), 2);
    for (const QList<CT_SealData*>& onPage : seals) {
        QCOMPARE(onPage.size(), 1);
        QVERIFY(onPage.first()->isValid());
    }
}

// The two flags are independent. An edited page breaks its digest while the signature still holds;
// an edited Signature.xml breaks the signature while the digests of the referenced files still
// match.
void TestDocPageSeals::changesAfterSigning_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("nothing") << QString() << false << true;
    QTest::newRow("page content") << "Doc_0/Pages/Page_0/Content.xml" << true << true;
    QTest::newRow("Signature.xml") << "Doc_0/Signs/Sign_0/Signature.xml" << false << false;
}

void TestDocPageSeals::changesAfterSigning()
{
    QFETCH(QString, file);
    QFETCH(bool, changed);
    QFETCH(bool, trusted);
    makePassage(1);
    QCOMPARE(seal(page(1), QPointF(300, 400)), 0L);
    if (!file.isEmpty())
        QVERIFY(touch(m_pkg + '/' + file));
    // The edit came after addSeal(), so this call has to check the files as they are now and not
    // repeat the verdict from signing.
    const QVector<CT_SealData*>* records = page(1)->GetALLSealData();
    QCOMPARE(records->size(), 1);
    QCOMPARE(records->first()->docChanged, changed);
    QCOMPARE(records->first()->certStatus == 0, trusted);

    DocSealBlock* block = framesOf(page(1)->getBackgroundLayer()).first()->getSealBlock();
    // Taken by value, as the verification below may replace the label's picture.
    const QImage before = block->pixmap(Qt::ReturnByValue).toImage();
    ModalAnswerer answerer;
    // The first menu entry verifies the seal and reports in a modal message, which the answerer
    // above has to be ready to close.
    block->getMenu()->actions().first()->trigger();
    // Either fault is enough: the page content row has changed true and trusted true, and still
    // has to report failure.
    const bool fails = changed || !trusted;
    QCOMPARE(answerer.seen, QStringList(fails ? "提示|签章验证失败！" : "提示|签章验证成功！"));
    const QImage after = block->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    // Images in different formats never compare equal, so both are converted first. The picture
    // must change exactly when verification fails.
    QCOMPARE(after == before.convertToFormat(QImage::Format_ARGB32), !fails);
    if (fails) {
        const QImage source = QImage(block->getImagePath()).convertToFormat(QImage::Format_ARGB32);
        // After a failure the picture is greyed: red equals green, and the transparency matches
        // the seal's own image. Every seventh pixel in both directions is enough of a sample.
        for (int y = 0; y < source.height(); y += 7) {
            for (int x = 0; x < source.width(); x += 7) {
                const QRgb pixel = after.pixel(x, y);
                QCOMPARE(qRed(pixel), qGreen(pixel));
                QCOMPARE(qAlpha(pixel), qAlpha(source.pixel(x, y)));
            }
        }
    }

    // The edited package is zipped as it is, and the reader has to reach the same verdict as the
    // editor.
    LoadRecorder recorder;
    const QList<QList<CT_SealData*>> seals = reopen(recorder);
    // value(0) yields an empty list when reopening failed, where at(0) would assert.
    QCOMPARE(seals.value(0).size(), 1);
    QCOMPARE(seals.at(0).first()->docChanged, changed);
    QCOMPARE(seals.at(0).first()->certStatus == 0, trusted);
}

// The second text of each row is the keyword by which the test decides what to break.
void TestDocPageSeals::failuresChangeNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("wrong PIN") << "pin";
    QTest::newRow("missing seal file") << "missing seal";
    QTest::newRow("undecodable seal file") << "bad seal";
    QTest::newRow("missing PKCS#12") << "missing pfx";
    QTest::newRow("a file where Signs must go") << "signs file";
    QTest::newRow("no OFD.xml") << "no package";
    QTest::newRow("second seal, wrong PIN") << "second";
}

void TestDocPageSeals::failuresChangeNothing()
{
    QFETCH(QString, failure);
    makePassage(1);
    DocPage* first = page(1);
    // Starts from one good seal, so that the list, the files and the frame of an earlier signature
    // are at stake too.
    if (failure == "second")
        QCOMPARE(seal(first, QPointF(300, 400)), 0L);
    if (failure == "pin" || failure == "second") {
        ModalAnswerer answerer;
        answerer.answers << "000000";
        // The page was logged in before. After a wrong PIN the attempts below must fail all the
        // same, so the earlier login may not carry over.
        QCOMPARE(first->LoginCert(), -5L);
        QCOMPARE(answerer.seen, QStringList({"input|请输入证书PIN码", "错误提示|证书PIN码错误！"}));
    }
    if (failure == "missing seal")
        first->GetSealImg(m_dir.filePath("p.png"), m_dir.filePath("none.esl"));
    if (failure == "bad seal") {
        QVERIFY(EditorProbe::writeFile(m_dir.filePath("bad.esl"), "not a seal"));
        first->GetSealImg(m_dir.filePath("p.png"), m_dir.filePath("bad.esl"));
    }
    if (failure == "missing pfx")
        first->GetSignCert(m_dir.filePath("none.pfx"));
    // A regular file with that name keeps the Signs folder from being created.
    if (failure == "signs file")
        QVERIFY(EditorProbe::writeFile(m_pkg + "/Doc_0/Signs", "a file"));
    if (failure == "no package")
        QVERIFY(QFile::remove(m_pkg + "/OFD.xml"));

    // Taken after the damage is done, so the comparison covers only what the sealing attempts do.
    const PackageFixture::Files before = PackageFixture::snapshot(m_pkg);
    Signatures* list = m_passage->getSignatures();
    // There is no list before the first seal, so null counts as zero entries. Below, the pointer
    // is compared as well: the list may not be replaced by an equal one.
    const int count = list ? list->SignatureEntries->size() : 0;
    const ST_Loc location = m_passage->getSignatureInfo();
    const int frames = framesOf(first->getBackgroundLayer()).size();
    QSignalSpy signedSpy(first, &DocPage::signals_FinshSigned);
    first->setInsertBlockType(DocPage::InsertBlockInfo(DocPage::Body, 3));
    first->setBlockFlag(DocPage::PlacingSeal);
    m_passage->show();
    // Both ways in are tried: the press, which has no result to look at, and the direct call,
    // which has to return an error code.
    QTest::mousePress(first->viewport(), Qt::LeftButton, Qt::NoModifier, first->mapFromScene(QPointF(300, 400)));
    QVERIFY(first->addSeal(QPointF(300, 400)) != 0);

    QCOMPARE(PackageFixture::snapshot(m_pkg), before);
    QCOMPARE(m_passage->getSignatures(), list);
    QCOMPARE(list ? list->SignatureEntries->size() : 0, count);
    QCOMPARE(m_passage->getSignatureInfo().absolutePath, location.absolutePath);
    QCOMPARE(m_passage->getSignatureInfo().relativePath, location.relativePath);
    QCOMPARE(framesOf(first->getBackgroundLayer()).size(), frames);
    QCOMPARE(signedSpy.count(), 0);
    // A refused seal ends placing mode as well, otherwise the next press would try again.
    QCOMPARE(first->getBlockFlag(), DocPage::Idle);
}

void TestDocPageSeals::pinPrompt()
{
    makePassage(1);
    DocPage* first = page(1);
    {
        ModalAnswerer answerer;
        // The answerer takes the empty string as typed and accepted, and the null string as a
        // cancelled prompt. The first gives 1 and an error message, the second -6 and no message,
        // hence three entries in all.
        answerer.answers << QStringLiteral("") << QString();
        QCOMPARE(first->LoginCert(), 1L);
        QCOMPARE(first->LoginCert(), -6L);
        QCOMPARE(answerer.seen, QStringList({"input|请输入证书PIN码", "错误提示|证书PIN码为空！", "input|请输入证书PIN码"}));
    }
    // The PIN typed before the empty and the cancelled prompt still signs.
    MessageLog log;
    {
        ModalAnswerer answerer;
        answerer.answers << kPin;
        QCOMPARE(first->LoginCert(), 0L);
    }
    QCOMPARE(first->addSeal(QPointF(300, 400)), 0L);
    // Destroyed while the log is still listening, so messages from the teardown are searched too.
    m_passage.reset();
    // Without any captured line the loop below would pass without having checked anything.
    QVERIFY(!MessageLog::lines().isEmpty());
    for (const QString& line : qAsConst(MessageLog::lines()))
        QVERIFY2(!line.contains(kPin), qPrintable(line));
}

void TestDocPageSeals::fileCheck()
{
    const QString kept = m_work->filePath("kept.txt");
    const QString empty = m_work->filePath("empty.txt");
    QVERIFY(EditorProbe::writeFile(kept, "kept bytes") && EditorProbe::writeFile(empty, QByteArray()));
    const QString digest = QString::fromLatin1(SealDo::DigestFile(kept, 0));
    const auto references = [](const QList<QPair<QString, QString>>& files) {
        auto* made = new References;
        made->setCheckMethod(QStringLiteral("SM3"));
        for (const auto& file : files)
            made->ReferenceList->append(new CT_Reference(file.first, file.second));
        return std::unique_ptr<References>(made);
    };
    QCOMPARE(DocPage::VerifyAllFileHash(references({{kept, digest}}).get()), 0);
    // One wrong digest is enough, even after a matching one, so the check may not stop at the
    // first match.
    QCOMPARE(DocPage::VerifyAllFileHash(references({{kept, digest}, {kept, "changed"}}).get()), 1);
    // The signature list changes with every further seal, so an entry for
    // Doc_0/Signs/Signatures.xml is passed over, even with a wrong digest and no such file. The
    // bare "/Signatures.xml" on the next line gets no such exception.
    QCOMPARE(DocPage::VerifyAllFileHash(references({{m_work->filePath("Doc_0/Signs/Signatures.xml"), "x"}}).get()), 0);
    QCOMPARE(DocPage::VerifyAllFileHash(references({{"/Signatures.xml", "x"}}).get()), 1);
    QCOMPARE(DocPage::VerifyAllFileHash(references({{empty, digest}}).get()), 1);
    for (const char* name : {"SHA1", "SHA-1"})
        QCOMPARE(DocPage::GetHashAlgorithm(name), 2);
    // The lower-case name has to be recognised as well.
    QCOMPARE(DocPage::GetHashAlgorithm("sha256"), 4);
}

void TestDocPageSeals::tooltipAndPointSeals()
{
    makePassage(1);
    DocPage* first = page(1);
    m_passage->show();
    QList<CT_SealData*> emitted;
    connect(first, &DocPage::signals_currentSealDataBlock, this, [&emitted](CT_SealData* r) { emitted << r; });
    // Each box reaches 80 pixels to every side, so the three do not overlap: x runs 120-280 and
    // 420-580 in the upper row, and y starts at 520 in the lower. Each point therefore hits one
    // seal.
    const QList<QPointF> points{{200, 200}, {500, 200}, {200, 600}};
    for (const QPointF& point : points) {
        QCOMPARE(seal(first, point), 0L);
        // GetPointSealData() takes no position; it relies on the last mouse move the page has
        // seen.
        moveTo(first, point);
        first->GetPointSealData();
        QCOMPARE(emitted.size(), 1);
        const CT_Signature* newest = m_passage->getSignatures()->SignatureEntries->last();
        // Compared by address: the emitted record refers to the same SignedInfo as the passage's
        // newest signature.
        QCOMPARE(emitted.first()->signedInfo, newest->SignatureList->first()->SignedInfo);
        // The emitted records are the receiver's to delete. Emptying the list keeps the expected
        // size at 1 in every round.
        qDeleteAll(emitted);
        emitted.clear();
    }
    QCOMPARE(first->GetALLSealData()->size(), 3);
    // The second call must not add the same three records again.
    QCOMPARE(first->GetALLSealData()->size(), 3);

    DocBlock* frame = framesOf(first->getBackgroundLayer()).first();
    moveTo(first, QPointF(200, 200));
    const QStringList lines = frame->toolTip().split('\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.at(0).startsWith("印章名字："));
    QCOMPARE(lines.at(4), QString());
    const QRegularExpression signedAt("^签章盖章时间：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    QVERIFY(signedAt.match(lines.at(5)).hasMatch());
    QCOMPARE(lines.at(6), QStringLiteral("文件盖章后没有更改过！"));

    // On the box's left edge: outside.
    frame->setToolTip(QString());
    const CT_Signature* oldest = m_passage->getSignatures()->SignatureEntries->first();
    const CT_StampAnnot* stamp = oldest->SignatureList->first()->SignedInfo->StampAnnot;
    // The stored boundary is in millimetres; 200 is the box's middle height, so only x decides.
    // The left edge itself is outside, one pixel further right is inside.
    const QPointF edge(UnitTool::mmToPixel(stamp->Boundary.x), 200);
    first->GetCurrentSealData(frame, edge);
    QCOMPARE(frame->toolTip(), QString());
    first->GetCurrentSealData(frame, edge + QPointF(1, 0));
    QVERIFY(!frame->toolTip().isEmpty());

    // A value that cannot be read, a given signing time and a changed file.
    const Signature* signature = m_passage->getSignatures()->SignatureEntries->first()->SignatureList->first();
    // The stored time has a "T" between date and time, the tooltip a space.
    signature->SignedInfo->setSignatureDateTime(QStringLiteral("2020-05-01T10:20:30"));
    // With the signed value gone the seal's name cannot be read, and the tooltip falls back to a
    // constant name while its other lines are still filled in.
    QVERIFY(QFile::remove(signature->SignedValue.absolutePath));
    QVERIFY(touch(m_pkg + "/Doc_0/Pages/Page_0/Content.xml"));
    first->GetCurrentSealData(frame, QPointF(200, 200));
    const QStringList unread = frame->toolTip().split('\n');
    QCOMPARE(unread.value(0), QStringLiteral("印章名字：kongkong"));
    QCOMPARE(unread.value(5), QStringLiteral("签章盖章时间：2020-05-01 10:20:30"));
    QCOMPARE(unread.value(6), QStringLiteral("文件盖章后文件更改过！"));
}

void TestDocPageSeals::entryOfEditedDocument()
{
    makePassage(1);
    // A list with the IDs 1 and 2.
    Signatures list;
    for (int id : {1, 2}) {
        // The folder number is one less than the ID: ID 1 lies in Sign_0, ID 2 in Sign_1.
        auto* entry = new CT_Signature("Seal", QString("/Sign_%1/Signature.xml").arg(id - 1),
                                       m_pkg + "/Doc_0/Signs/Signatures.xml");
        entry->setID(id);
        list.SignatureEntries->append(entry);
    }
    m_passage->addSignatures(&list);
    {
        Doc_OFDConvertor convertor;
        // An existing list is handed back itself, not as a copy, and gains no entry at this point.
        QCOMPARE(convertor.Sign_into_ofd(m_passage.get()), &list);
        QCOMPARE(list.SignatureEntries->size(), 2);
        QVERIFY(!convertor.getCTProvider());
    }
    // The new entry is seen through the signed package: ID 3 at Sign_2.
    const auto entryOf = [](Doc_OFDConvertor& convertor) {
        Signatures target;
        convertor.SignALLXML(&target, QString());
        const CT_Signature* made = target.SignatureEntries->last();
        // ID and path are returned by value, because the target list ends with the lambda.
        return std::make_pair(made->ID.id, made->BaseLoc.absolutePath);
    };
    {
        Doc_OFDConvertor convertor;
        convertor.Sign_into_ofd(m_passage.get());
        convertor.setCT_StampAnnot(20, QPointF(100, 100), 0);
        const auto entry = entryOf(convertor);
        // The next ID follows the highest one in use, 2, and the next folder follows Sign_1.
        QCOMPARE(entry.first, qint64(3));
        QCOMPARE(entry.second, m_pkg + "/Doc_0/Signs/Sign_2/Signature.xml");
    }
    m_passage->addSignatures(nullptr);
    {
        Doc_OFDConvertor convertor;
        // When the passage has no list, the call makes a new, empty one that belongs to the
        // caller.
        std::unique_ptr<Signatures> made(convertor.Sign_into_ofd(m_passage.get()));
        QVERIFY(made && made->SignatureEntries->isEmpty());
        convertor.setCT_StampAnnot(21, QPointF(100, 100), 0);
        const auto entry = entryOf(convertor);
        QCOMPARE(entry.first, qint64(2));
        QCOMPARE(entry.second, m_pkg + "/Doc_0/Signs/Sign_0/Signature.xml");
    }
    // The largest signed 32-bit number. The next ID would not fit, so the call has to throw, and
    // the snapshot shows that it does so before writing anything.
    list.SignatureEntries->last()->setID(2147483647);
    m_passage->addSignatures(&list);
    const PackageFixture::Files before = PackageFixture::snapshot(m_pkg);
    Doc_OFDConvertor convertor;
    QVERIFY_EXCEPTION_THROWN(convertor.Sign_into_ofd(m_passage.get()), InvalidValueException);
    QCOMPARE(PackageFixture::snapshot(m_pkg), before);
    // The passage holds a pointer to the list on this function's stack, so it is detached before
    // the list goes out of scope.
    m_passage->addSignatures(nullptr);
}

void TestDocPageSeals::blockCheck()
{
    makePassage(1);
    QCOMPARE(seal(page(1), QPointF(300, 400)), 0L);
    DocBlock* frame = framesOf(page(1)->getBackgroundLayer()).first();
    DocSealBlock* block = frame->getSealBlock();
    QCOMPARE(EditorProbe::entries(frame->getMenu()), QStringList({"验证", "属性"}));
    CT_SealData* record = block->getCT_SealData();
    // VerifySeal() answers true when the check fails, so false is the good result here.
    QVERIFY(!block->VerifySeal(record));
    // Every reference counts, the last one too.
    References* references = record->signedInfo->References;
    // With a single reference the test could not tell whether the later ones are checked.
    QVERIFY(references->ReferenceList->size() > 1);
    QString last;
    // Finds the last reference that counts. Signatures.xml is left out because the digest check
    // passes over it, as fileCheck() shows.
    for (const CT_Reference* reference : *references->ReferenceList) {
        if (!reference->FileRef.absolutePath.endsWith("/Signatures.xml"))
            last = reference->FileRef.absolutePath;
    }
    QVERIFY(touch(last));
    QVERIFY(block->VerifySeal(record));
    ModalAnswerer answerer;
    block->customSealSignDialog();
    // The dialog stores its verdict in the record as well as showing it.
    QVERIFY(record->docChanged);
    QCOMPARE(answerer.seen, QStringList("提示|签章验证失败！"));
}

QTEST_MAIN(TestDocPageSeals)
#include "tst_docpageseals.moc"
