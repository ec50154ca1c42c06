/*
 * Tests the record lists, PIN check, seal picture and certificate details offered by RdPkiDelegate
 * and DocPageDelegate. Where both classes have a call, the tests run it on both and expect the
 * same answer. One signer is generated at the start, and its PKCS#12 file and certificates feed
 * the later data tables. Message boxes raised by a refused PIN are answered from a timer, because
 * they would otherwise wait for a user. Records and certificate details are released by the tests
 * themselves.
 */
#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "CryptoFixtures.h"
#include "SealDo.h"
#include "TestSeal.h"
#include "TestSealSigner.h"
#include "WorkRoot.h"
#include "docpagedelegate.h"
#include "rdpkidelegate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QByteArray kPin = "123456";

// An entry that was never filled has null data and gives an empty string, so rows that expect no
// subject can use the same comparison.
QString textOf(const DataVal_st& entry)
{
    return entry.data ? QString::fromUtf8(entry.data) : QString();
}

// Presses OK on the message boxes that come up while it lives and keeps their texts.
class BoxAnswerer : public QObject
{
public:
    // A modal box runs its own event loop, which still delivers timer events. That lets the box be
    // answered from inside the call that opened it; the object must therefore exist before that
    // call.
    BoxAnswerer() { startTimer(10); }
    QStringList texts;

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The text is taken before the click, since the click closes the box. Title and text
            // are joined with a bar, so one string checks both.
            texts << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        }
    }
};
}

class TestRdPkiDelegate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void newSealDataIsBlank();
    void recordsInOrderAndNotOwned();
    void pageState();
    void sealLogin_data();
    void sealLogin();
    void sealImage_data();
    void sealImage();
    void certInfo_data();
    void certInfo();
    void certChain();

private:
    QTemporaryDir m_dir;
    TestSealSigner m_signer;
    QString m_pfx;
};

void TestRdPkiDelegate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_signer = TestSealSigner::make();
    QVERIFY(!m_signer.signer.isNull());
    m_pfx = m_dir.filePath("signer.pfx");
    QVERIFY(writeFixture(m_pfx, m_signer.pkcs12(kPin)));
}

void TestRdPkiDelegate::newSealDataIsBlank()
{
    // The caller owns the new record, so it goes straight into a unique_ptr.
    const std::unique_ptr<CT_SealData> record(RdPkiDelegate::newSealData());
    // The kind of a blank record is 2, not zero; code that builds a record of another kind has to
    // set it.
    QCOMPARE(record->sealKind, 2);
    QVERIFY(record->sealName.isEmpty() && record->picPath.isEmpty() && record->signCert.isEmpty());
    QVERIFY(record->sealCert.isEmpty() && record->validTo.isEmpty() && record->tsaCert.isEmpty());
    QCOMPARE(record->picWidth + record->picHeight + record->certStatus + record->pageIndex, 0);
    QCOMPARE(record->x + record->y, 0.0);
    QVERIFY(!record->signedInfo);
    QVERIFY(!record->docChanged);
}

void TestRdPkiDelegate::recordsInOrderAndNotOwned()
{
    const std::unique_ptr<CT_SealData> first(RdPkiDelegate::newSealData());
    const std::unique_ptr<CT_SealData> second(RdPkiDelegate::newSealData());
    // Both holders are on the heap so that they can be deleted while the records are still alive.
    auto* holder = new RdPkiDelegate;
    auto* page = new DocPageDelegate;
    // The same records go into both holders. If either holder deleted its entries, the unique_ptrs
    // would free them a second time.
    for (CT_SealData* record : {first.get(), second.get()}) {
        holder->addCtSealData(record);
        page->addCtSealData(record);
    }
    const QList<CT_SealData*> expected = {first.get(), second.get()};
    QCOMPARE(holder->getCtSealData(), expected);
    QCOMPARE(page->getCtSealData(), expected);
    delete holder;
    delete page;
    // Still alive: under the sanitizer a freed record would be reported here.
    first->sealName = QStringLiteral("kept");
    second->sealName = QStringLiteral("kept");
}

void TestRdPkiDelegate::pageState()
{
    DocPageDelegate page;
    QCOMPARE(page.getPageImagePath(), QString());
    QCOMPARE(page.getCurrentIndex(), 0);
    QCOMPARE(page.getPageHeight(), 0);
    QVERIFY(page.getPageImgData().isEmpty());
    page.setPageImagePath(QStringLiteral("/p.png"));
    page.setCurrentIndex(3);
    page.setPageHeight(1123);
    QImage image(4, 4, QImage::Format_RGB32);
    // The page has to keep this very pointer, as the comparison below is by address. The image is
    // a local variable, so the page must not delete it.
    page.addPageImgData(&image);
    QCOMPARE(page.getPageImagePath(), QStringLiteral("/p.png"));
    QCOMPARE(page.getCurrentIndex(), 3);
    QCOMPARE(page.getPageHeight(), 1123);
    QCOMPARE(page.getPageImgData(), QList<QImage*>{&image});
}

void TestRdPkiDelegate::sealLogin_data()
{
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("pin");
    // True means that the PIN was refused, so callers must not read the result of sealLogin as
    // success.
    QTest::addColumn<bool>("refused");
    const QString other = m_dir.filePath("signer.cer");
    writeFixture(other, m_signer.signer.certificate().pem());
    QTest::newRow("right PIN") << m_pfx << QString(kPin) << false;
    QTest::newRow("wrong PIN") << m_pfx << QStringLiteral("654321") << true;
    // The PIN is tested only against a PKCS#12 file; with a plain certificate even a wrong PIN
    // passes and no box appears.
    QTest::newRow("no PKCS#12: not checked") << other << QStringLiteral("654321") << false;
}

void TestRdPkiDelegate::sealLogin()
{
    QFETCH(QString, cert);
    QFETCH(QString, pin);
    QFETCH(bool, refused);
    BoxAnswerer answerer;
    QCOMPARE(RdPkiDelegate::sealLogin(pin, m_dir.filePath("Seal.esl"), cert), refused);
    QCOMPARE(DocPageDelegate::sealLogin(pin, m_dir.filePath("Seal.esl"), cert), refused);
    const QString box = QStringLiteral("错误提示|证书PIN码错误！");
    // Each of the two calls above raises its own box, hence the same text twice.
    const QStringList boxes = refused ? QStringList{box, box} : QStringList();
    QCOMPARE(answerer.texts, boxes);
}

void TestRdPkiDelegate::sealImage_data()
{
    QTest::addColumn<QByteArray>("seal");
    QTest::addColumn<bool>("written");
    QTest::newRow("a seal") << TestSeal::der() << true;
    QTest::newRow("not a seal") << QByteArray("no seal") << false;
}

void TestRdPkiDelegate::sealImage()
{
    QFETCH(QByteArray, seal);
    QFETCH(bool, written);
    const QString sealPath = m_dir.filePath("Seal.esl");
    // Both rows write to the same path, so each one replaces the seal of the row before.
    QVERIFY(writeFixture(sealPath, seal));
    for (int holder = 0; holder < 2; ++holder) {
        const QString picture = WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("seal"), QStringLiteral(".png"));
        const QString answer = holder == 0 ? RdPkiDelegate::getSealImagePath(picture, sealPath)
                                           : DocPageDelegate::getSealImagePath(picture, sealPath);
        // The path comes back even when the seal cannot be read. Only loading the picture tells
        // whether it was written, which the next check does.
        QCOMPARE(answer, picture);
        QCOMPARE(QImage(picture).isNull(), !written);
        if (written)
            QCOMPARE(QImage(picture).size(), QSize(160, 160));
        QFile::remove(picture);
    }
}

void TestRdPkiDelegate::certInfo_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("cert");
    QTest::addColumn<long>("extraLength");
    QTest::addColumn<QString>("subject");
    const QByteArray pem = m_signer.signer.certificate().pem();
    const QByteArray chain = pem + m_signer.root.certificate().pem();
    // For kind 2 the PEM text is itself encoded in Base64 once more; for kind 1 it is passed as it
    // stands.
    QTest::newRow("OFD: one Base64 certificate") << 2 << pem.toBase64() << 0L << "Seal Test Signer";
    QTest::newRow("PDF: the first of a chain") << 1 << chain << 0L << "Seal Test Signer";
    // The stated length is 4096 more than the text holds, so the reader has to stop at the end of
    // the text and not trust the number.
    QTest::newRow("PDF: a length past the text") << 1 << chain << 4096L << "Seal Test Signer";
    QTest::newRow("empty: untouched") << 2 << QByteArray() << 0L << QString();
    QTest::newRow("not Base64: empty") << 2 << QByteArray("%%%") << 0L << QString();
}

void TestRdPkiDelegate::certInfo()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, cert);
    QFETCH(long, extraLength);
    QFETCH(QString, subject);
    for (int holder = 0; holder < 2; ++holder) {
        // Zeroed first, because for empty or unreadable input the call may leave the structure as
        // it was, and its pointers are still compared and released below.
        CertDetailInfo_st info = {};
        const long length = cert.size() + extraLength;
        if (holder == 0)
            RdPkiDelegate::getCertInfo(QString::fromLatin1(cert), length, kind, info);
        else
            DocPageDelegate::getCertInfo(QString::fromLatin1(cert), length, kind, info);
        QCOMPARE(textOf(info.subjectCN), subject);
        SealDo::UndeleteCertDetail(info);
        // Releasing must also reset the pointer, so that the structure does not keep an address
        // that is no longer valid.
        QVERIFY(!info.subjectCN.data);
    }
}

void TestRdPkiDelegate::certChain()
{
    const QByteArray chain = m_signer.signer.certificate().pem() + m_signer.root.certificate().pem();
    QList<CertDetailInfo_st> list;
    RdPkiDelegate::getCertChain(QString::fromLatin1(chain), chain.size() + 100, list);
    // The text holds two certificates, signer and root, but the list gets one entry, and that is
    // the first certificate of the text.
    QCOMPARE(list.size(), 1);
    QCOMPARE(textOf(list.first().subjectCN), QStringLiteral("Seal Test Signer"));
    // The list still holds the entry of the first call. Its size must stay 1, so the call may not
    // simply append.
    RdPkiDelegate::getCertChain(QString::fromLatin1(m_signer.signer.certificate().pem()), 100000, list);
    QCOMPARE(list.size(), 1);
    // Taken by reference, so that the entries in the list are released themselves and not copies
    // of them.
    for (CertDetailInfo_st& info : list)
        SealDo::UndeleteCertDetail(info);
}

QTEST_MAIN(TestRdPkiDelegate)
#include "tst_rdpkidelegate.moc"
