/*
 * Checks a seal block as a framed widget, as a picture and as the verifier of signed files.
 * Picture tests write small PNG files and read back size, ratio and grey values, while the
 * verification test records file digests, changes some files and asks VerifySeal whether anything
 * differs. A true result from VerifySeal means a difference was found, not that the seal is valid.
 * The files live in a temporary directory that init() replaces before each run.
 */
#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "EditorProbe.h"
#include "References.h"
#include "SealDo.h"
#include "docblock.h"
#include "docsealblock.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Only the picture path varies; the other fields stay empty or zero. The record is allocated with
// new, and the tests hand it to a block through setCT_SealData.
CT_SealData* emptyRecord(const QString& picture = QString())
{
    return new CT_SealData(QString(), 0, 0, picture, QString(), QString(), QString(), QByteArray(), QByteArray(),
                           QString(), 0, 0, QString(), QString(), QByteArray());
}
}

class TestDocSealBlock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void inFrame();
    void pictureAndRatio();
    void hashSelectors_data();
    void hashSelectors();
    void grey_data();
    void grey();
    void check_data();
    void check();
    void withoutRecord();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and every data row. Assigning the new directory
// destroys the old one with its files, so changes made by one row of check() cannot reach the
// next.
void TestDocSealBlock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestDocSealBlock::inFrame()
{
    DocBlock frame;
    auto* seal = new DocSealBlock;
    frame.setWidget(seal);
    frame.resize(100, 50);
    QVERIFY(frame.isSealBlock());
    QCOMPARE(frame.getSealBlock(), seal);
    QCOMPARE(seal->getBlock(), &frame);
    QVERIFY(!frame.isImageBlock() && !frame.getImageBlock());
    // The centre of a 100 by 50 frame is away from its edges, so a press there means moving, not
    // resizing.
    QCOMPARE(frame.currentStatus(QPointF(50, 25)), int(DocBlock::Moving));
    QMenu* menu = frame.getMenu();
    QCOMPARE(menu->title(), QStringLiteral("DocSealBlock"));
    QCOMPARE(EditorProbe::entries(menu), QStringList({"验证", "属性"}));
    // Asking for the menu a second time must not append the entries (verify, properties) again.
    QCOMPARE(EditorProbe::entries(frame.getMenu()), QStringList({"验证", "属性"}));

    // The arguments are width, height, x, y and the ratio lock. With the lock off the ratio reads
    // -1; locking it later derives the ratio from the current size, 80 / 40 = 2.
    seal->imagePropertiesChanged(80, 40, 10, 20, false);
    QCOMPARE(frame.size(), QSizeF(80, 40));
    QCOMPARE(frame.pos(), QPointF(10, 20));
    QCOMPARE(seal->getWidthHeightRatio(), -1.0);
    seal->setWidthHeightRatioLocked(true);
    QCOMPARE(seal->getWidthHeightRatio(), 2.0);
}

void TestDocSealBlock::pictureAndRatio()
{
    const QString path = m_dir->filePath("seal.png");
    QImage picture(160, 80, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
    DocSealBlock seal;
    QVERIFY(seal.isWidthHeightRatioLocked());
    seal.setCT_SealData(emptyRecord(path));
    seal.setImage(path);
    QCOMPARE(seal.getFileName(), QStringLiteral("seal.png"));
    QCOMPARE(seal.getWidthHeightRatio(), 2.0);
    // The real width is in millimetres at 96 dots per inch: 160 / 96 * 25.4 is about 42.3.
    QCOMPARE(seal.getRealWidth(), 160 / 96.0 * 25.4);
    QVERIFY(seal.saveImage(m_dir->filePath("saved.png")));
    QCOMPARE(QImage(m_dir->filePath("saved.png")).size(), QSize(160, 80));

    QAction* toggle = seal.getToggleAction();
    QCOMPARE(toggle->text(), QStringLiteral("show sealimg"));
    // Each call flips the state even though the argument is true both times: the first empties the
    // pixmap and the second restores it. The action text names the current state, not what a click
    // would do.
    seal.hideSealImg(true);
    QVERIFY(seal.pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(toggle->text(), QStringLiteral("hide sealimg"));
    seal.hideSealImg(true);
    QCOMPARE(seal.pixmap(Qt::ReturnByValue).size(), QSize(160, 80));
    QCOMPARE(toggle->text(), QStringLiteral("show sealimg"));
}

// Names are matched with case, so SHA256 gives 3 while sha256 gives 4, the same as an empty name.
// Both spellings of SHA-1 share selector 2, which check() passes to DigestFile.
void TestDocSealBlock::hashSelectors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("selector");
    QTest::newRow("SM3") << "SM3" << 0;
    QTest::newRow("MD5") << "MD5" << 1;
    QTest::newRow("SHA-1") << "SHA-1" << 2;
    QTest::newRow("SHA1") << "SHA1" << 2;
    QTest::newRow("SHA256") << "SHA256" << 3;
    QTest::newRow("sha256") << "sha256" << 4;
    QTest::newRow("empty") << "" << 4;
}

void TestDocSealBlock::hashSelectors()
{
    QFETCH(QString, name);
    QFETCH(int, selector);
    QCOMPARE(DocSealBlock::GetHashAlgorithm(name), selector);
}

// The grey values match Qt's qGray, (11 * r + 16 * g + 5 * b) / 32 in whole numbers. Pure red
// gives 2805 / 32 = 87, green 4080 / 32 = 127 and blue 1275 / 32 = 39.
void TestDocSealBlock::grey_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("grey");
    QTest::newRow("red") << QColor(255, 0, 0) << 87;
    QTest::newRow("green") << QColor(0, 255, 0) << 127;
    QTest::newRow("blue") << QColor(0, 0, 255) << 39;
    QTest::newRow("half-transparent red") << QColor(255, 0, 0, 100) << 87;
}

void TestDocSealBlock::grey()
{
    QFETCH(QColor, colour);
    QFETCH(int, grey);
    const QString path = m_dir->filePath("colour.png");
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(colour);
    QVERIFY(picture.save(path));
    const QImage result = DocSealBlock::ChangeGray(path).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(result.size(), QSize(3, 2));
    // This is the last pixel of a picture with unequal sides, so a conversion that stops early or
    // swaps width and height would show up.
    const QRgb pixel = result.pixel(2, 1);
    QCOMPARE(qRed(pixel), grey);
    QCOMPARE(qGreen(pixel), grey);
    QCOMPARE(qBlue(pixel), grey);
    QCOMPARE(qAlpha(pixel), colour.alpha());
}

// A change in the first file must still count after the later files match. The signature list is
// exempt: its digest is recorded too, yet changing it does not affect the result.
void TestDocSealBlock::check_data()
{
    QTest::addColumn<QStringList>("changedFiles");
    QTest::addColumn<bool>("changed");
    QTest::newRow("nothing changed") << QStringList() << false;
    QTest::newRow("the last file") << QStringList("c.xml") << true;
    QTest::newRow("the first file") << QStringList("a.xml") << true;
    QTest::newRow("only the signature list") << QStringList("Doc_0/Signs/Signatures.xml") << false;
}

void TestDocSealBlock::check()
{
    QFETCH(QStringList, changedFiles);
    QFETCH(bool, changed);
    auto* references = new References;
    references->setCheckMethod(QStringLiteral("SHA1"));
    for (const QString &name : QStringList{"a.xml", "Doc_0/Signs/Signatures.xml", "c.xml"}) {
        const QString path = m_dir->filePath(name);
        // The signature list needs its subdirectories before it can be written; mkpath also
        // succeeds when the directory already exists.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(EditorProbe::writeFile(path, name.toUtf8()));
        // Digests are taken from the original content, so this loop has to finish before any file
        // is overwritten.
        const QByteArray digest = SealDo::DigestFile(path, 2);
        references->ReferenceList->append(new CT_Reference(path, QString::fromLatin1(digest)));
    }
    for (const QString& name : changedFiles)
        QVERIFY(EditorProbe::writeFile(m_dir->filePath(name), "changed"));
    // The record keeps the address of this local object. It is declared before the seal block and
    // therefore outlives it.
    CT_SignedInfo info(QStringLiteral(""), QStringLiteral(""));
    info.setReferences(references);
    DocSealBlock seal;
    CT_SealData* record = emptyRecord();
    record->setSignedInfo(&info);
    seal.setCT_SealData(record);
    QCOMPARE(seal.VerifySeal(record), changed);
}

void TestDocSealBlock::withoutRecord()
{
    DocSealBlock seal;
    QCOMPARE(seal.getImagePath(), QString());
    QVERIFY(!seal.saveImage(m_dir->filePath("none.png")));
    // A missing record gives the same answer as a changed file.
    QVERIFY(seal.VerifySeal(nullptr));
    // There is no result to compare: the test only gets past this line if the call returns without
    // waiting for a user.
    seal.customSealSignDialog();
    seal.setCT_SealData(nullptr);
    QVERIFY(!seal.getCT_SealData());
}

QTEST_MAIN(TestDocSealBlock)
#include "tst_docsealblock.moc"
