#include "ofd_docconvertor.h"

#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "docsealblock.h"
#include "docdatadelegate.h"
#include "rdparseofd.h"

#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "OFD.h"
#include "OFDParser.h"
#include "Signature.h"
#include "Signatures.h"
#include "UnitTool.h"

#include "CryptoFixtures.h"
#include "PackageFixture.h"
#include "SigningMaterial.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const char kPin[] = "123456";

QVector<DocBlock*> blocksOf(DocPage* page, DocPage::Layer layer)
{
    const std::unique_ptr<QVector<DocBlock*>> blocks(page->getLayer(layer)->getBlocks());
    return *blocks;
}

CT_SealData* recordOf(DocBlock* block)
{
    auto* seal = qobject_cast<DocSealBlock*>(block->widget());
    return seal ? seal->getCT_SealData() : nullptr;
}

// The one file below `folder` whose path ends with `tail`.
QString fileEndingWith(const QString& folder, const QString& tail)
{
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
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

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
    void oneBlockPerSealedPage();
    void recordSeesChangedFiles();
    void damagedEntries_data();
    void damagedEntries();
    // Last: it takes the signer's root out of the trusted ones.
    void untrustedRoot();

private:
    Converted convert() const;

    QTemporaryDir m_dir;
    SigningMaterial m_material;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_pkg;
};

void TestOfdDocConvertorSeals::initTestCase()
{
    QVERIFY(m_material.make(m_dir.path(), QStringLiteral("Converter"), QString::fromLatin1(kPin)));
}

// generated(2), sealed once on each page.
void TestOfdDocConvertorSeals::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_pkg = m_work->filePath(QStringLiteral("pkg"));
    QVERIFY(PackageFixture::writeFolder(m_pkg, PackageFixture::generated(2)));
    DocDataDelegate doc;
    doc.setTempPath(m_pkg);
    doc.setCerDataPath(m_material.pfxPath());
    doc.setSealDataPath(m_material.sealPath());
    doc.setStampPin(QString::fromLatin1(kPin));
    QList<CT_SealData*> made;
    connect(&doc, &DocDataDelegate::signals_SignOFDFinsh, this, [&made](CT_SealData* record, int) { made << record; });
    QCOMPARE(doc.stampFile(0, QPointF(200, 300)), 0);
    QCOMPARE(doc.stampFile(1, QPointF(400, 500)), 0);
    qDeleteAll(made);
}

Converted TestOfdDocConvertorSeals::convert() const
{
    Converted result;
    result.model.reset(OFDParser(m_pkg + QStringLiteral("/OFD.xml")).ofd);
    if (result.model) {
        OFD_DocConvertor convertor;
        result.passage.reset(convertor.ofd_to_doc(result.model.get()));
    }
    return result;
}

void TestOfdDocConvertorSeals::oneBlockPerSealedPage()
{
    const Converted doc = convert();
    QVERIFY(doc.passage);
    const QVector<CT_Signature*>& entries = *doc.model->SignatureLists->first()->SignatureEntries;
    QCOMPARE(entries.size(), 2);
    for (int i = 0; i < 2; ++i) {
        DocPage* page = doc.passage->getPage(i);
        QVERIFY(blocksOf(page, DocPage::Body).isEmpty());
        const QVector<DocBlock*> blocks = blocksOf(page, DocPage::Background);
        QCOMPARE(blocks.size(), 1);
        CT_SealData* record = recordOf(blocks.first());
        QVERIFY(record);
        const std::unique_ptr<CT_SealData> reader(RdParseOfd::sealRecord(entries.at(i), i));
        const CT_StampAnnot* stamp = entries.at(i)->SignatureList->first()->SignedInfo->StampAnnot;
        QCOMPARE(blocks.first()->pos(), QPointF(UnitTool::mmToPixel(stamp->Boundary.x), UnitTool::mmToPixel(stamp->Boundary.y)));
        QVERIFY(record->picWidth > 0);
        QCOMPARE(blocks.first()->size(), QSizeF(4 * record->picWidth, 4 * record->picHeight));
        QCOMPARE(record->sealName, reader->sealName);
        QVERIFY(!record->sealName.isEmpty());
        QCOMPARE(record->picWidth, reader->picWidth);
        QCOMPARE(QImage(record->picPath), QImage(reader->picPath));
        QVERIFY(!QImage(record->picPath).isNull());
        QCOMPARE(record->signCert, reader->signCert);
        QVERIFY(!record->signCert.isEmpty());
        QCOMPARE(record->signedInfo, entries.at(i)->SignatureList->first()->SignedInfo);
        QCOMPARE(record->certStatus, 0);
        QVERIFY(!record->docChanged);
    }
}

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
    QVERIFY(!RdParseOfd::VerifySeal(record));
    const QString content = m_pkg + QStringLiteral("/Doc_0/Pages/Page_0/Content.xml");
    QVERIFY(replaceInFile(content, "Boundary=\"20 ", "Boundary=\"21 "));
    QVERIFY(RdParseOfd::VerifySeal(record));
}

void TestOfdDocConvertorSeals::damagedEntries_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("blocks");
    QTest::newRow("value of another entry") << "forged" << 1;
    QTest::newRow("unreadable value") << "unreadable" << 1;
    QTest::newRow("no stamp annotation") << "no stamp" << 0;
}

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
        QVERIFY(QFile::remove(value));
        const QByteArray other = QFileInfo(QFileInfo(first).path()).fileName().toUtf8();
        QVERIFY(replaceInFile(signature, ">SignedValue.dat<", ">../" + other + "/SignedValue.dat<"));
    } else if (damage == QLatin1String("unreadable")) {
        QFile file(value);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a signature value");
    } else {
        QByteArray bytes = PackageFixture::readFile(signature);
        const int from = bytes.indexOf("<ofd:StampAnnot");
        QVERIFY(from > 0);
        bytes.remove(from, bytes.indexOf("/>", from) + 2 - from);
        QFile file(signature);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const Converted doc = convert();
    QVERIFY(doc.passage);
    QCOMPARE(blocksOf(doc.passage->getPage(0), DocPage::Background).size(), 1);
    const QVector<DocBlock*> found = blocksOf(doc.passage->getPage(1), DocPage::Background);
    QCOMPARE(found.size(), blocks);
    if (blocks == 0)
        return;
    CT_SealData* record = recordOf(found.first());
    QVERIFY(record->sealName.isEmpty());
    QVERIFY(record->signCert.isEmpty());
    QCOMPARE(record->certStatus, 1);
    QVERIFY(!record->problem.isEmpty());
    // Only the entry's own seal file may still give its picture, as the reader shows it.
    QCOMPARE(found.first()->size(), QSizeF(4 * record->picWidth, 4 * record->picHeight));
}

QTEST_MAIN(TestOfdDocConvertorSeals)
#include "tst_ofd_docconvertor_seals.moc"
