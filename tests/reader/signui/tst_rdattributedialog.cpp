/*
 * Checks a four-tab dialog of signature details by handing it seal records and reading back its
 * texts, icons, buttons and the certificate viewer it opens. ofdRecord() and pdfRecord() build the
 * two baseline records; a test changes some fields, passes the record to onShowSealInfo() and
 * finds the widgets through box(), label() and button(). The icons are installed once, while
 * init() makes a new dialog and signed info for every test function and data row. Modal windows
 * block the caller, so the code that inspects them is queued on a zero timer before they open.
 */
#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "CryptoFixtures.h"
#include "SealChecks.h"
#include "TestIconResources.h"
#include "rdattributedialog.h"
#include "rdcertificatedialog.h"
#include "rdeditwidget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QLineEdit>
#include <QtTest>

#include <memory>

namespace {
const QString kIcons = QStringLiteral(":/icons/source/icons/");

// The values double as tab indexes for widget() and isTabEnabled(), so they must follow the order
// of the tabs, from 0 for the attributes to 3 for the level.
enum Page { AttributePage, TimestampPage, SealPage, LevelPage };

// The signing time and algorithm of an OFD record come from the signed info, not from the record's
// own fields, which stay empty here. A null info is passed on as it is; withoutSignedInfo()
// depends on that.
CT_SealData ofdRecord(CT_SignedInfo* info)
{
    CT_SealData record("合同专用章", 40, 40, QString(), "2024-01-02", "2024-01-02", "2029-01-02", "c2lnbmVy", {},
                       "测试单位", 10, 20, QString(), QString(), {});
    record.setSignedInfo(info);
    return record;
}

CT_SealData pdfRecord()
{
    CT_SealData record("Signature1", 0, 0, QString(), {}, {}, {}, {}, {}, {}, 0, 0, "2024-05-06 07:08:09",
                       "SM2-SM3", {});
    // Kind 1 makes the dialog treat the record as PDF. Its signing time and algorithm are then
    // taken from the record itself, so no signed info is set.
    record.sealKind = 1;
    return record;
}

struct Identities
{
    TestIdentity root;
    TestIdentity signer;
    TestIdentity authority;
};

// An SM2 root with a signer at certificate level 3 and a timestamp authority.
Identities makeIdentities()
{
    Identities made;
    // The root has to exist first, since it issues the other two certificates.
    made.root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Fennick Root"));
    CertificateProfile signer = CertificateProfile::endEntity("张三");
    // The organization and the policy below are what pdfCertificates() expects to find on the
    // level page, as the unit name and the level 3 picture.
    signer.organization = "测试单位";
    // The one policy 2.23.140.1.2.2 (organisation validated), in DER: the text form needs a configuration.
    signer.extensions.append(qMakePair(QString("certificatePolicies"), QString("DER:300A3008060667810C010202")));
    made.signer = made.root.issue(TestKey::generate(KeyType::Sm2), signer);
    CertificateProfile authority = CertificateProfile::endEntity("Fennick TSA");
    authority.extendedKeyUsage = "critical,timeStamping";
    made.authority = made.root.issue(TestKey::generate(KeyType::Sm2), authority);
    return made;
}

bool shows(const QLabel* label, const QString& icon)
{
    // Compares the picture itself, since a pixmap keeps no resource name. The overload that
    // returns by value gives a null pixmap for a label without one, so there is no pointer to
    // check.
    return TestIconResources::isPicture(label->pixmap(Qt::ReturnByValue), kIcons + icon);
}
}

class TestRdAttributeDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void layout();
    void validity_data();
    void validity();
    void reasons_data();
    void reasons();
    void details_data();
    void details();
    void sealPage();
    void sealPageFollowsKind();
    void emptySealName();
    void timestampButtonFollowsRecord();
    void withoutSignedInfo();
    void nullRecordChangesNothing();
    void opensOnRequestedPage();
    void certLevel_data();
    void certLevel();
    void levelPicture_data();
    void levelPicture();
    void pdfCertificates();
    void ofdSignerCertificate();
    void unreadableCertificate();

private:
    QTabWidget* pages() const;
    QTextEdit* box(Page page, int index = 0) const;
    QLabel* label(Page page, int index = 0) const;
    QPushButton* button(Page page) const;
    // Clicks the button and answers what the certificate viewer it opens shows: identity line,
    // chain tree from the top, then the common name of the certificate in focus.
    QStringList viewerAfter(QPushButton* button);

    TestIconResources m_icons;
    // Ownership stays here; records receive only the bare pointer, so this object must outlive
    // their use.
    std::unique_ptr<CT_SignedInfo> m_info;
    std::unique_ptr<RdAttributeDialog> m_dialog;
};

void TestRdAttributeDialog::initTestCase()
{
    // The pictures must be registered before install(), and installed before init() builds the
    // first dialog, because shows() compares labels with them.
    m_icons.addSignatureUi();
    QVERIFY(m_icons.install());
}

void TestRdAttributeDialog::init()
{
    // The time is given with a "T" between date and time; the expected texts have a space there.
    m_info = std::make_unique<CT_SignedInfo>("1.2.156.10197.1.501", "2024-03-04T05:06:07");
    m_dialog = std::make_unique<RdAttributeDialog>();
    // The rectangles in layout() are worked out from this size.
    m_dialog->resize(530, 560);
}

void TestRdAttributeDialog::cleanup()
{
    // Released in the reverse order of creation, so the signed info is still there while the
    // dialog is destroyed.
    m_dialog.reset();
    m_info.reset();
}

QTabWidget* TestRdAttributeDialog::pages() const
{
    // Only direct children are searched, so a tab widget nested deeper in a page cannot be taken
    // for the dialog's own.
    return m_dialog->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

QTextEdit* TestRdAttributeDialog::box(Page page, int index) const
{
    // The index follows the child order. On the attribute page, 0 is the validity summary, 1 the
    // details and 2 the signer's identity. value() gives null for an index past the end instead of
    // asserting.
    return pages()->widget(page)->findChildren<QTextEdit*>(QString(), Qt::FindDirectChildrenOnly).value(index);
}

QLabel* TestRdAttributeDialog::label(Page page, int index) const
{
    // On the attribute page index 0 is the status icon, and the two headings follow as 1 and 2.
    // The seal page has its caption at 0 and the picture at 1.
    return pages()->widget(page)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).value(index);
}

QPushButton* TestRdAttributeDialog::button(Page page) const
{
    return pages()->widget(page)->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList TestRdAttributeDialog::viewerAfter(QPushButton* button)
{
    QStringList shown;
    // click() does not return while the viewer is open, so the inspection is queued first and runs
    // in the viewer's own event loop. It must run before this function returns, because it
    // captures shown by reference.
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<RdCertificateDialog*>(QApplication::activeModalWidget());
        // If another window or none is active, nothing is collected and the list stays empty.
        if (!viewer)
            return;
        QTabWidget* tabs = viewer->findChild<QTabWidget*>();
        shown << tabs->widget(0)->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->text();
        auto* chain = viewer->findChild<QTreeWidget*>("chainTree");
        // Follows the first child at each level, which lists a chain without branches from its
        // topmost certificate down.
        for (QTreeWidgetItem* item = chain->topLevelItem(0); item; item = item->child(0))
            shown << item->text(0);
        shown << viewer->findChild<RdEditWidget*>()->findChild<QLineEdit*>()->text();
        // Ends the viewer's event loop; without it click() would keep waiting for a user.
        viewer->reject();
    });
    button->click();
    return shown;
}

void TestRdAttributeDialog::construction()
{
    QCOMPARE(m_dialog->windowTitle(), QString("属性"));
    QTabWidget* tabs = pages();
    QCOMPARE(tabs->count(), 4);
    const QStringList titles = {"签名属性", "时间戳", "印章", "证书级别"};
    for (int i = 0; i < tabs->count(); ++i)
        QCOMPARE(tabs->tabText(i), titles.at(i));
    // Index 0 is the icon label, so the headings start at 1.
    QCOMPARE(label(AttributePage, 1)->text(), QString("有效性小结"));
    QCOMPARE(label(AttributePage, 2)->text(), QString("签名者信息"));
    QCOMPARE(label(AttributePage, 1)->font().pixelSize(), 12);
    QVERIFY(label(AttributePage, 1)->font().bold());
    QCOMPARE(button(AttributePage)->text(), QString("显示签章证书"));
    QCOMPARE(button(TimestampPage)->text(), QString("显示时间戳证书"));
    QCOMPARE(button(LevelPage)->text(), QString("显示签名证书"));
    QCOMPARE(button(SealPage)->text(), QString("Show seal certificate"));
    QVERIFY(shows(label(TimestampPage), "T_1.png"));
    QVERIFY(shows(label(LevelPage), "lv_Question_1.png"));

    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // isHidden() is used instead of isVisible() because a widget on an unselected tab is not
    // visible even when nobody hid it.
    QVERIFY(button(TimestampPage)->isHidden());
    QVERIFY(button(SealPage)->isHidden());
    QVERIFY(!button(LevelPage)->isHidden());
    QVERIFY(!button(AttributePage)->isHidden());
    for (Page page : {AttributePage, TimestampPage, LevelPage})
        QCOMPARE(button(page)->styleSheet(), QString("background-color:rgb(59, 183, 119)"));
    QCOMPARE(box(AttributePage)->styleSheet(), QString("border:1px solid rgb(150, 150, 150)"));
    QVERIFY(box(AttributePage, 2)->styleSheet().isEmpty());
    QVERIFY(box(SealPage)->styleSheet().isEmpty());
    for (Page page : {AttributePage, TimestampPage, SealPage, LevelPage})
        QVERIFY(box(page)->isReadOnly());
}

void TestRdAttributeDialog::layout()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(pages()->geometry(), QRect(0, 0, 530, 520));
    // Gives 25, which centres the 480 pixel boxes in 530 with 25 pixels left on both sides.
    const int x = 530 / 2 - 240;
    QCOMPARE(label(AttributePage, 0)->geometry(), QRect(x, 20, 22, 22));
    QCOMPARE(box(AttributePage, 0)->geometry(), QRect(x, 52, 480, 74));
    // The column is stacked from the box above: 52 + 74 = 126, plus a gap of 5 gives 131. The
    // heading's 30 leads to 161, and the same steps continue through 351 + 5 = 356 and 386 to the
    // button at 446 + 5 = 451.
    QCOMPARE(label(AttributePage, 1)->geometry(), QRect(x, 131, 480, 30));
    QCOMPARE(box(AttributePage, 1)->geometry(), QRect(x, 161, 480, 190));
    QCOMPARE(label(AttributePage, 2)->geometry(), QRect(x, 356, 480, 30));
    QCOMPARE(box(AttributePage, 2)->geometry(), QRect(x, 386, 480, 60));
    // Centred like the boxes: (530 - 120) / 2 = 205. The buttons on the timestamp and level pages
    // start at 220 instead.
    QCOMPARE(button(AttributePage)->geometry(), QRect(205, 451, 120, 30));
    QCOMPARE(label(TimestampPage)->geometry(), QRect(x, 20, 24, 20));
    QCOMPARE(box(TimestampPage)->geometry(), QRect(x, 52, 480, 100));
    QCOMPARE(button(TimestampPage)->geometry(), QRect(220, 167, 120, 30));
    QCOMPARE(box(SealPage)->geometry(), QRect(x, 52, 480, 210));
    QCOMPARE(label(SealPage, 0)->geometry(), QRect(x, 282, 200, 30));
    // The 200 pixel picture area is centred too: (530 - 200) / 2 = 165.
    QCOMPARE(label(SealPage, 1)->geometry(), QRect(165, 260, 200, 200));
    QCOMPARE(label(LevelPage)->geometry(), QRect(x, 20, 24, 17));
    QCOMPARE(box(LevelPage)->geometry(), QRect(x, 52, 480, 100));
    QCOMPARE(button(LevelPage)->geometry(), QRect(220, 167, 120, 30));
}

void TestRdAttributeDialog::validity_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("docChanged");
    QTest::addColumn<int>("certStatus");
    QTest::addColumn<int>("certifyMode");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("text");
    const QString ofdTail = "签名时间：2024-03-04 05:06:07\n签名算法：1.2.156.10197.1.501";
    const QString pdfTail = "签名时间：2024-05-06 07:08:09\n签名算法：SM2-SM3";
    // A valid OFD record names the verifying unit in its first line, while a valid PDF record has
    // only the short verdict.
    QTest::newRow("OFD valid") << false << false << 0 << 0 << "signature_1.png"
                               << "文档验证有效，由 测试单位 验证\n" + ofdTail;
    // Certification mode changes the icon of a valid signature and leaves its text alone.
    QTest::newRow("OFD certification") << false << false << 0 << 1 << "certify_22.png"
                                       << "文档验证有效，由 测试单位 验证\n" + ofdTail;
    // The error icon wins over certification mode: mode 1 is set here too, yet the certification
    // picture must not appear.
    QTest::newRow("OFD changed") << false << true << 0 << 1 << "signerror_1.png" << "签名无效\n" + ofdTail;
    // An unchanged document is not enough; a nonzero certificate status makes the signature
    // invalid by itself.
    QTest::newRow("OFD untrusted") << false << false << 27 << 0 << "signerror_1.png" << "签名无效\n" + ofdTail;
    QTest::newRow("PDF valid") << true << false << 0 << 0 << "signature_1.png" << "签名有效\n" + pdfTail;
    QTest::newRow("PDF certification") << true << false << 0 << 1 << "certify_22.png" << "签名有效\n" + pdfTail;
    QTest::newRow("PDF changed") << true << true << 0 << 0 << "signerror_1.png" << "签名无效\n" + pdfTail;
}

void TestRdAttributeDialog::validity()
{
    QFETCH(bool, pdf);
    QFETCH(bool, docChanged);
    QFETCH(int, certStatus);
    QFETCH(int, certifyMode);
    QFETCH(QString, icon);
    QFETCH(QString, text);
    CT_SealData record = pdf ? pdfRecord() : ofdRecord(m_info.get());
    record.docChanged = docChanged;
    record.certStatus = certStatus;
    record.certifyMode = certifyMode;
    m_dialog->onShowSealInfo(&record);
    QVERIFY(shows(label(AttributePage), icon));
    QCOMPARE(box(AttributePage)->toPlainText(), text);
    // The identity line follows the certificate status and ignores the document. In "OFD changed"
    // the status is 0, so the signature is invalid while the signer still counts as verified.
    QCOMPARE(box(AttributePage, 2)->toPlainText(),
             QString(certStatus == 0 ? "签名者的身份已验证" : "签名者的身份尚未被验证"));
}

// What keeps an OFD signature from being valid beyond its files and signer, and a signer whose
// certificate was out of its validity when signing.
void TestRdAttributeDialog::reasons_data()
{
    QTest::addColumn<int>("certStatus");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("seal");
    const QString tail = "签名时间：2024-03-04 05:06:07\n签名算法：1.2.156.10197.1.501";
    // The problem text is placed on its own line between the verdict and the signing time. This
    // one concerns the signature format, so the seal page still calls the seal valid.
    QTest::newRow("format not read") << 0 << QStringLiteral("签名格式不支持，无法验证")
                                     << "签名无效\n签名格式不支持，无法验证\n" + tail << "签名者的身份已验证" << "印章有效";
    // This text comes from SealChecks, and it is the one problem in the table that also makes the
    // seal invalid, where it is repeated in brackets.
    QTest::newRow("seal expired") << 0 << SealChecks::outsideValidityText()
                                  << "签名无效\n签名时印章不在有效期内\n" + tail << "签名者的身份已验证"
                                  << "印章无效（签名时印章不在有效期内）";
    // Status 10, like 9 below, declares the identity invalid, whereas 27 in validity() and 3 in
    // details() only leave it unverified. The problem is empty, so no extra line appears.
    QTest::newRow("signer expired when signing") << 10 << QString() << "签名无效\n" + tail << "签名者的身份无效"
                                                 << "印章有效";
    QTest::newRow("signer not yet valid when signing") << 9 << QString() << "签名无效\n" + tail << "签名者的身份无效"
                                                       << "印章有效";
}

void TestRdAttributeDialog::reasons()
{
    QFETCH(int, certStatus);
    QFETCH(QString, problem);
    QFETCH(QString, validity);
    QFETCH(QString, identity);
    QFETCH(QString, seal);
    CT_SealData record = ofdRecord(m_info.get());
    record.certStatus = certStatus;
    record.problem = problem;
    m_dialog->onShowSealInfo(&record);
    QCOMPARE(box(AttributePage)->toPlainText(), validity);
    QCOMPARE(box(AttributePage, 2)->toPlainText(), identity);
    // Only the first line depends on the problem; sealPage() compares the rest of the text.
    QVERIFY(box(SealPage)->toPlainText().startsWith(seal + "，由 测试单位 制作\n"));
}

void TestRdAttributeDialog::details_data()
{
    QTest::addColumn<bool>("docChanged");
    QTest::addColumn<int>("certStatus");
    QTest::addColumn<bool>("hasTimestamp");
    QTest::addColumn<int>("certLevel");
    QTest::addColumn<QString>("text");
    // The line breaks belong to the expected text: the LTV sentence, when there is one, follows
    // directly after them.
    const QString date = "签名时间: 2024-05-06 07:08:09\n\n\n";
    QTest::newRow("all well") << false << 0 << false << 0
                              << "文档自验证后未被更改\n\n\n签名者的身份已验证\n\n\n签名时间来着签名者本地计算机上的时钟\n"
                                     + date;
    // A timestamp replaces the sentence about the signer's local clock but keeps the signing time.
    // The change to the document affects only the first sentence.
    QTest::newRow("changed, timestamp") << true << 0 << true << 0
                                        << "文档签名后已被更改\n\n\n签名者的身份已验证\n\n\n签名包含受信任的时间戳\n"
                                               + date;
    // In this text a record level of 1 adds the LTV sentence; with 0 the text ends after the date.
    QTest::newRow("LTV") << false << 0 << false << 1
                         << "文档自验证后未被更改\n\n\n签名者的身份已验证\n\n\n签名时间来着签名者本地计算机上的时钟\n"
                                + date + "签名已启用LTV";
    // The seal error is joined to the LTV sentence without a line break.
    QTest::newRow("LTV, untrusted")
        << false << 3 << false << 1
        << "文档自验证后未被更改\n\n\n签名者的身份尚未被验证\n\n\n签名时间来着签名者本地计算机上的时钟\n" + date
               + "签名已启用LTV印章验证错误";
}

void TestRdAttributeDialog::details()
{
    QFETCH(bool, docChanged);
    QFETCH(int, certStatus);
    QFETCH(bool, hasTimestamp);
    QFETCH(int, certLevel);
    QFETCH(QString, text);
    CT_SealData record = pdfRecord();
    record.docChanged = docChanged;
    record.certStatus = certStatus;
    record.hasTimestamp = hasTimestamp;
    record.certLevel = certLevel;
    m_dialog->onShowSealInfo(&record);
    QCOMPARE(box(AttributePage, 1)->toPlainText(), text);
}

void TestRdAttributeDialog::sealPage()
{
    QTemporaryDir dir;
    QImage picture(160, 160, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before it is saved.
    picture.fill(Qt::red);
    const QString path = dir.filePath("seal.png");
    QVERIFY(picture.save(path));
    CT_SealData record = ofdRecord(m_info.get());
    record.picPath = path;
    m_dialog->onShowSealInfo(&record);
    QCOMPARE(box(SealPage)->toPlainText(), QString("印章有效，由 测试单位 制作\n印章名称：合同专用章\n印章制作日期：2024-01-02\n"
                                                   "印章有效日期：2024-01-02至2029-01-02\n\n签章日期：2024-03-04 05:06:07"));
    QCOMPARE(label(SealPage, 0)->text(), QString("印章图片"));
    // The picture keeps its 160 by 160 size and is not stretched to the 200 by 200 label.
    QCOMPARE(label(SealPage, 1)->pixmap(Qt::ReturnByValue).size(), QSize(160, 160));
    // For an OFD record the level page takes its names from the seal, not from a certificate.
    QCOMPARE(box(LevelPage)->toPlainText(), QString("签名者：合同专用章, 单位：测试单位"));

    // The same dialog now gets a path that does not exist. The earlier picture must go, or it
    // would appear to belong to this record.
    record.picPath = dir.filePath("missing.png");
    m_dialog->onShowSealInfo(&record);
    QVERIFY(label(SealPage, 1)->pixmap(Qt::ReturnByValue).isNull());
}

void TestRdAttributeDialog::sealPageFollowsKind()
{
    CT_SealData ofd = ofdRecord(m_info.get());
    CT_SealData pdf = pdfRecord();
    m_dialog->onShowSealInfo(&ofd);
    const QString ofdText = box(SealPage)->toPlainText();
    m_dialog->onShowSealInfo(&pdf);
    QVERIFY(!pages()->widget(SealPage)->isEnabled());
    QVERIFY(!pages()->isTabEnabled(SealPage));
    // A PDF record disables the seal tab but does not rewrite its text, so the OFD text from
    // before is still there.
    QCOMPARE(box(SealPage)->toPlainText(), ofdText);
    // Going back to an OFD record must enable the tab again, since one dialog can show records of
    // both kinds in turn.
    m_dialog->onShowSealInfo(&ofd);
    QVERIFY(pages()->widget(SealPage)->isEnabled());
    QVERIFY(pages()->isTabEnabled(SealPage));
}

void TestRdAttributeDialog::emptySealName()
{
    CT_SealData record = ofdRecord(m_info.get());
    record.sealName.clear();
    m_dialog->onShowSealInfo(&record);
    // An empty seal name is replaced by this fixed word, on the seal page and on the level page
    // alike.
    QVERIFY(box(SealPage)->toPlainText().contains("印章名称：kongkong\n"));
    QCOMPARE(box(LevelPage)->toPlainText(), QString("签名者：kongkong, 单位：测试单位"));
}

void TestRdAttributeDialog::timestampButtonFollowsRecord()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    CT_SealData stamped = pdfRecord();
    stamped.hasTimestamp = true;
    m_dialog->onShowSealInfo(&stamped);
    QVERIFY(!button(TimestampPage)->isHidden());
    // The record has no authority certificate, so the name after this prefix is left out of the
    // check; pdfCertificates() covers it.
    QVERIFY(box(TimestampPage)->toPlainText().startsWith("时间戳有效，由 "));
    QVERIFY(box(TimestampPage)->toPlainText().endsWith(
        "\n签名时间戳时间：2024-05-06 07:08:09，此时间来源于受信任的时间戳，防伪造，防篡改，不可抵赖"));

    // The same dialog is reused to prove that the button is hidden again, not just hidden from the
    // start.
    CT_SealData plain = pdfRecord();
    m_dialog->onShowSealInfo(&plain);
    QVERIFY(button(TimestampPage)->isHidden());
    QCOMPARE(box(TimestampPage)->toPlainText(),
             QString("签名时间: 2024-05-06 07:08:09,签名时间来着签名者本地计算机上的时钟"));
}

void TestRdAttributeDialog::withoutSignedInfo()
{
    CT_SealData record = ofdRecord(nullptr);
    m_dialog->onShowSealInfo(&record);
    // Without signed info the captions stay and their values are empty; the verdict does not
    // depend on it.
    QCOMPARE(box(AttributePage)->toPlainText(), QString("文档验证有效，由 测试单位 验证\n签名时间：\n签名算法："));
    QVERIFY(box(SealPage)->toPlainText().endsWith("签章日期："));
}

void TestRdAttributeDialog::nullRecordChangesNothing()
{
    CT_SealData record = pdfRecord();
    // Gives the dialog a state unlike its initial one, so a null record that reset the pages would
    // be noticed.
    record.docChanged = true;
    m_dialog->onShowSealInfo(&record);
    m_dialog->onShowSealInfo(nullptr);
    QVERIFY(shows(label(AttributePage), "signerror_1.png"));
    QVERIFY(box(AttributePage)->toPlainText().startsWith("签名无效"));
    QVERIFY(!pages()->isTabEnabled(SealPage));
}

// The page asked for last is the one exec() starts on, whatever the user chose in between.
void TestRdAttributeDialog::opensOnRequestedPage()
{
    m_dialog->setCurrentIndex(1);
    // No tab has index -1, so the comparison fails if the queued code never ran.
    int shownPage = -1;
    // Queued before exec(), which blocks until reject() is called inside the lambda.
    QTimer::singleShot(0, [&] {
        shownPage = pages()->currentIndex();
        // Moves to another tab before closing, so the second exec() has to return to the requested
        // page by itself.
        pages()->setCurrentIndex(LevelPage);
        m_dialog->reject();
    });
    m_dialog->exec();
    QCOMPARE(shownPage, int(TimestampPage));
    QCOMPARE(pages()->tabText(shownPage), QString("时间戳"));

    QTimer::singleShot(0, [&] {
        shownPage = pages()->currentIndex();
        m_dialog->reject();
    });
    m_dialog->exec();
    QCOMPARE(shownPage, int(TimestampPage));
}

void TestRdAttributeDialog::certLevel_data()
{
    QTest::addColumn<QByteArray>("policies");
    // A separate flag is needed because constData() of an empty QByteArray points to an empty
    // string and is never null.
    QTest::addColumn<bool>("null");
    QTest::addColumn<int>("level");
    QTest::newRow("null") << QByteArray() << true << 0;
    QTest::newRow("empty") << QByteArray() << false << 0;
    // The identifier may be surrounded by other text, here a "Policy: " prefix and a line break.
    QTest::newRow("national level 1") << QByteArray("Policy: 1.3.6.1.4.1.83629.11\n") << false << 1;
    QTest::newRow("second arc level 2") << QByteArray("1.2.156.947213.12") << false << 2;
    QTest::newRow("organisation validated") << QByteArray("2.23.140.1.2.2") << false << 3;
    QTest::newRow("individual validated") << QByteArray("2.23.140.1.2.3") << false << 2;
    QTest::newRow("domain validated") << QByteArray("2.23.140.1.2.1") << false << 1;
    QTest::newRow("national level 4") << QByteArray("1.3.6.1.4.1.83629.14") << false << 4;
    // With several known policies the lowest level counts: the second line alone means level 1, as
    // in "domain validated", and it decides the result.
    QTest::newRow("lowest level wins") << QByteArray("1.3.6.1.4.1.83629.13\n2.23.140.1.2.1\n") << false << 1;
    // This identifier gives level 4 only when it stands alone. A trailing line break does no harm,
    // but a second policy brings the result down to 0, as the rows below show.
    QTest::newRow("EV alone") << QByteArray("2.23.140.1.1") << false << 4;
    QTest::newRow("EV with its line break") << QByteArray("2.23.140.1.1\n") << false << 4;
    QTest::newRow("public EV") << QByteArray("2.16.840.1.114412.2.1") << false << 4;
    QTest::newRow("EV and another policy") << QByteArray("2.23.140.1.1\n1.2.3.4\n") << false << 0;
    // A shortened identifier must not match the longer ones that begin with it.
    QTest::newRow("EV prefix only") << QByteArray("2.23.140.1") << false << 0;
    QTest::newRow("other") << QByteArray("1.2.3.4") << false << 0;
}

void TestRdAttributeDialog::certLevel()
{
    QFETCH(QByteArray, policies);
    QFETCH(bool, null);
    QFETCH(int, level);
    QCOMPARE(RdAttributeDialog::GetCertLevel(null ? nullptr : policies.constData()), level);
}

void TestRdAttributeDialog::levelPicture_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    QTest::newRow("1") << 1 << "lv1_1.png";
    QTest::newRow("2") << 2 << "lv2_1.png";
    QTest::newRow("3") << 3 << "lv3_1.png";
    QTest::newRow("4") << 4 << "lv4_1.png";
    QTest::newRow("none") << 0 << "lv_Question_1.png";
    // A level outside 1 to 4 falls back to the same question mark as level 0.
    QTest::newRow("out of range") << 5 << "lv_Question_1.png";
}

void TestRdAttributeDialog::levelPicture()
{
    QFETCH(int, level);
    QFETCH(QString, icon);
    m_dialog->ShowCertLevelPic(level);
    QVERIFY(shows(label(LevelPage), icon));
}

// A PDF record: level and names from the first certificate of the signer chain, the timestamp
// authority from its own chain, and both open in the viewer.
void TestRdAttributeDialog::pdfCertificates()
{
    const Identities made = makeIdentities();
    // Stops here if a certificate could not be made, before empty data reaches the dialog and
    // causes misleading failures.
    QVERIFY(!made.signer.isNull() && !made.authority.isNull());
    CT_SealData record = pdfRecord();
    // The order matters: the signer comes first and its issuer after it, because the names and the
    // level are read from the first certificate.
    record.signCert = made.signer.certificate().pem() + made.root.certificate().pem();
    record.hasTimestamp = true;
    record.tsaCert = made.authority.certificate().pem() + made.root.certificate().pem();
    m_dialog->onShowSealInfo(&record);
    // Level 3 comes from the policy that makeIdentities() put into the signer certificate, as
    // pdfRecord() sets no level.
    QVERIFY(shows(label(LevelPage), "lv3_1.png"));
    QCOMPARE(box(LevelPage)->toPlainText(), QString("签名者：张三, 单位：测试单位, 身份真实可信"));
    QVERIFY(box(TimestampPage)->toPlainText().startsWith("时间戳有效，由 Fennick TSA\n签名时间戳时间：2024-05-06 07:08:09"));

    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    const QStringList signer = viewerAfter(button(AttributePage));
    QCOMPARE(signer.first(), QString("Signer's identity is valid"));
    QVERIFY2(signer.contains("张三") && signer.last() == "张三", qPrintable(signer.join('|')));
    // The buttons on the attribute and level pages must open the viewer on the same certificate,
    // with the same identity line and chain.
    QCOMPARE(viewerAfter(button(LevelPage)), signer);
    const QStringList authority = viewerAfter(button(TimestampPage));
    QVERIFY2(authority.contains("Fennick TSA") && authority.last() == "Fennick TSA", qPrintable(authority.join('|')));

    // The viewer tells an untrusted signer as such.
    record.certStatus = 27;
    m_dialog->onShowSealInfo(&record);
    QCOMPARE(viewerAfter(button(AttributePage)).first(), QString("The identity of the signer is unknown"));
}

// An OFD record carries the signer certificate alone, as Base64; the level page keeps the seal's names.
void TestRdAttributeDialog::ofdSignerCertificate()
{
    const Identities made = makeIdentities();
    QVERIFY(!made.signer.isNull());
    CT_SealData record = ofdRecord(m_info.get());
    // Base64 of the bare DER bytes, without the PEM header lines used for PDF records.
    record.signCert = made.signer.certificate().der().toBase64();
    m_dialog->onShowSealInfo(&record);
    QCOMPARE(box(LevelPage)->toPlainText(), QString("签名者：合同专用章, 单位：测试单位"));
    // The certificate carries the same policy that gives level 3 in the PDF test, yet the picture
    // stays a question mark: the level is not read for an OFD record.
    QVERIFY(shows(label(LevelPage), "lv_Question_1.png"));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // With no issuer in the record the chain has a single entry, so the name appears once in the
    // tree and once as the certificate in focus.
    QCOMPARE(viewerAfter(button(AttributePage)), QStringList({"Signer's identity is valid", "张三", "张三"}));
}

// What the engine cannot read shows empty names and no level; nothing fails.
void TestRdAttributeDialog::unreadableCertificate()
{
    CT_SealData record = pdfRecord();
    record.signCert = "not a certificate";
    record.hasTimestamp = true;
    record.tsaCert = "nor this";
    // A new dialog already shows the question mark, so level 2 is set first; only then does the
    // check below prove that the record reset the picture.
    m_dialog->ShowCertLevelPic(2);
    m_dialog->onShowSealInfo(&record);
    QVERIFY(shows(label(LevelPage), "lv_Question_1.png"));
    QCOMPARE(box(LevelPage)->toPlainText(), QString("签名者：, 单位：, 身份真实可信"));
    QVERIFY(box(TimestampPage)->toPlainText().startsWith("时间戳有效，由 \n"));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The identity line follows the record's certificate status, which is not changed here, and
    // not whether the certificate could be read. The chain still has one entry, with an empty
    // name.
    QCOMPARE(viewerAfter(button(AttributePage)), QStringList({"Signer's identity is valid", "", ""}));
}

// Provides main() with an application object for the widgets. The include after it is needed
// because a Q_OBJECT class defined in a source file gets its generated code from there.
QTEST_MAIN(TestRdAttributeDialog)
#include "tst_rdattributedialog.moc"
