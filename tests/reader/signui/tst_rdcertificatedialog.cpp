/*
 * Tests the certificate viewer dialog through its widgets: what it shows for a certificate and its
 * chain, and what it writes when saving. A test builds CertDetailInfo_st records, by hand in
 * Record or from DER in EngineRecord, passes one to setCerInfo() and then the whole chain to
 * addCertChain(), and reads back labels, panels and trees. The raw bytes for saving go in
 * separately through setCert(), with answerSave() playing the file chooser. Each test gets a fresh
 * dialog from init(), while the icons and the translator are installed once, before the first
 * dialog exists.
 */
#include "CertDetailInfo.h"
#include "CryptoFixtures.h"
#include "SealDo.h"
#include "TestIconResources.h"
#include "TestTranslator.h"
#include "rdcertificatedialog.h"
#include "rdeditwidget.h"
#include "rdfilechooser.h"
#include "rdtreewidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// A certificate record whose texts live in the object, the way the seal engine hands records over.
class Record
{
    // info holds raw pointers into m_texts, so a record stays one object and is passed on by its
    // info member. It has to outlive the use of that struct.
    Q_DISABLE_COPY(Record)
public:
    Record(const QByteArray& name, const QByteArray& serial)
    {
        set(&CertDetailInfo_st::subjectCN, name);
        set(&CertDetailInfo_st::subjectO, name + " O");
        set(&CertDetailInfo_st::subjectOU, name + " OU");
        set(&CertDetailInfo_st::serialNumber, serial);
        set(&CertDetailInfo_st::issuerCN, "Root");
        set(&CertDetailInfo_st::issuerO, "Root O");
        set(&CertDetailInfo_st::issuerOU, "Root OU");
        set(&CertDetailInfo_st::notBefore, "2024-01-02:03:04:05");
        set(&CertDetailInfo_st::notAfter, "2034-01-02:03:04:05");
        set(&CertDetailInfo_st::sm3Thumbprint, "SM3:" + serial);
        set(&CertDetailInfo_st::sha1Thumbprint, "SHA1:" + serial);
        set(&CertDetailInfo_st::subject, "CN = " + name + "\n");
        set(&CertDetailInfo_st::issuer, "CN = Root\n");
        // The version is stored counting from zero, as X.509 encodes it, so 2 is shown as "V3".
        info.version = 2;
        setKey("SM2", 256);
        qstrcpy(info.signAlgName, "sm3SM2");
    }

    // Takes a pointer to member, so one call can fill whichever text field a test names, and
    // forwards to the private overload that owns the bytes.
    void set(DataVal_st CertDetailInfo_st::*field, const QByteArray& text) { set(info.*field, text); }
    void setKey(const char* type, int bits)
    {
        // The key type is a fixed array inside the struct, not a DataVal_st, so it is copied with
        // truncation and a closing NUL. The caller's string may be a temporary.
        qstrncpy(info.keyType, type, sizeof info.keyType);
        info.keyBits = bits;
    }
    // Fills the usage slots from index 0 and leaves the rest zeroed by info{}. The list must not
    // be longer than the extKeyUsage array.
    void setExtKeyUsage(const QList<QByteArray>& oids)
    {
        for (int i = 0; i < oids.size(); ++i)
            set(info.extKeyUsage[i], oids.at(i));
    }

    CertDetailInfo_st info{};

private:
    void set(DataVal_st& field, const QByteArray& text)
    {
        // The list keeps the bytes alive for the pointer taken below. Later appends may move the
        // QByteArray objects, but not the heap buffers they refer to. Setting a field twice just
        // leaves the older text in the list until the record goes.
        m_texts.append(text);
        field.data = const_cast<char*>(m_texts.last().constData());
        // The size counts the closing NUL: "01" gives 3.
        field.size = text.size() + 1;
    }

    QList<QByteArray> m_texts;
};

// A record the seal engine fills from one DER certificate, released with the engine.
class EngineRecord
{
    // A copy would hold the same engine pointers, and both destructors would release them.
    Q_DISABLE_COPY(EngineRecord)
public:
    explicit EngineRecord(const QByteArray& der)
    {
        // The engine takes the certificate as Base64 text, so the DER bytes are encoded first.
        SealDo::getCertInfo(QString::fromLatin1(der.toBase64()), 0, info);
    }
    // The texts in info belong to the engine and go back to it here. The record must therefore
    // live as long as its info is in use.
    ~EngineRecord() { SealDo::UndeleteCertDetail(info); }

    CertDetailInfo_st info{};
};

// What "openssl x509" prints after "=" for the options, from a DER file.
QString opensslValue(const QString& derFile, const QStringList& options)
{
    // The tool prints one "name=value" line, so "serial=0A0B" becomes "0A0B". Without a "="
    // indexOf() gives -1 and mid(0) keeps the whole output. A failed run gives a null string.
    QByteArray output;
    if (OpensslTool::run(QStringList({"x509", "-inform", "DER", "-in", derFile, "-noout"}) + options, &output) != 0)
        return QString();
    return QString::fromLatin1(output.mid(output.indexOf('=') + 1).trimmed());
}

// Puts a colon between pairs of digits, the form the dialog uses for serial numbers: "0A0B" is cut
// at 0 and 2 and joined to "0A:0B". With an odd number of digits the last group has one digit.
QString colonHex(const QString& hex)
{
    QStringList pairs;
    for (int i = 0; i < hex.size(); i += 2)
        pairs << hex.mid(i, 2);
    return pairs.join(':');
}

// Reads the line edits in the order findChildren() returns them, which follows their creation, so
// the expected lists depend on the order of the rows in a panel.
QStringList panelTexts(RdEditWidget* panel)
{
    QStringList values;
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>())
        values.append(edit->text());
    return values;
}
}

class TestRdCertificateDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void construction();
    void layout();
    void commonPage();
    void chainTree();
    void field_data();
    void field();
    void keyUsage_data();
    void keyUsage();
    void extKeyUsage();
    void noMatchingSerial();
    void clickedChainItem();
    void save_data();
    void save();
    void cancelledSave();
    void failedSaveIsReported();
    void nextOpeningForgetsTheCertificate();
    void sm2Chain();

private:
    QTabWidget* tabs() const;
    QString identity() const;
    QTreeWidget* chain() const;
    QTreeWidget* fields() const;
    QString value() const;
    QPushButton* button(int index) const;
    QString showField(RdCertificateDialog::TypeCerInfo type) const;
    void answerSave(const QString& path);
    void openAndClose();

    // Shared by all tests and filled in initTestCase(), as is the translator. The dialog and the
    // question counter below are reset for each test.
    TestIconResources m_icons;
    TestTranslator m_translator;
    std::unique_ptr<RdCertificateDialog> m_dialog;
    int m_saveQuestions = 0;
};

void TestRdCertificateDialog::initTestCase()
{
    // Icons and translations have to be in place before init() builds a dialog. Source texts
    // without an entry here, such as "Certificate information" or "Version", stay English, which
    // is why the expected texts mix both languages.
    m_icons.add(":/icons/source/icons/cert16.png", QSize(16, 16));
    m_icons.add(":/icons/source/icons/folder_closed.png", QSize(16, 16));
    QVERIFY(m_icons.install());
    const char* context = "RdCertificateDialog";
    m_translator.add(context, "National Secret Algorithm%1 (256 Bits)", "国密算法%1 (256 Bits)");
    m_translator.add(context, "Client auth", "客户端身份认证");
    m_translator.add(context, "Secure email", "安全电子邮件");
    m_translator.add(context, "Ok", "保存");
    m_translator.add(context, "Cancel", "取消");
    m_translator.add(context, "Signer's identity is valid", "签名者的身份有效");
    m_translator.add(context, "The identity of the signer is unknown", "签名者的身份未知");
    m_translator.add(context, "Common", "常规");
    m_translator.add(context, "Detail", "详细信息");
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestRdCertificateDialog::init()
{
    m_dialog = std::make_unique<RdCertificateDialog>();
    // The rectangles expected in layout() are worked out for this size.
    m_dialog->resize(530, 680);
    m_saveQuestions = 0;
}

void TestRdCertificateDialog::cleanup()
{
    m_dialog.reset();
    // Takes out the handler set by answerSave(), which captures this test object and a path of the
    // finished test.
    RdFileChooser::setSaveFunction(RdFileChooser::SaveFunction());
}

QTabWidget* TestRdCertificateDialog::tabs() const
{
    return m_dialog->findChild<QTabWidget*>();
}

QString TestRdCertificateDialog::identity() const
{
    // Looks at direct children of the first page only, so that labels nested inside its panels are
    // not taken for the identity line.
    return tabs()->widget(0)->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->text();
}

QTreeWidget* TestRdCertificateDialog::chain() const
{
    // Found by object name because the dialog holds a second QTreeWidget, the field tree inside
    // RdTreeWidget.
    return m_dialog->findChild<QTreeWidget*>("chainTree");
}

QTreeWidget* TestRdCertificateDialog::fields() const
{
    return m_dialog->findChild<RdTreeWidget*>()->findChild<QTreeWidget*>();
}

QString TestRdCertificateDialog::value() const
{
    return m_dialog->findChild<QTextEdit*>("valuePane")->toPlainText();
}

// 0 the Ok button, 1 Cancel.
QPushButton* TestRdCertificateDialog::button(int index) const
{
    // The index follows the order in which the dialog created its own buttons. Buttons deeper in
    // the widget tree are left out, and an index out of range gives null.
    return m_dialog->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).value(index);
}

// Picks the leaf of the field tree that shows type, as a click does.
QString TestRdCertificateDialog::showField(RdCertificateDialog::TypeCerInfo type) const
{
    // Calls the slot directly, so the field tree needs neither to be visible nor to have a current
    // item.
    m_dialog->onTreeClicked(type, 0);
    return value();
}

// Makes the file chooser return path at once instead of opening a window, and counts the questions
// in m_saveQuestions. An empty path plays a user who cancels.
void TestRdCertificateDialog::answerSave(const QString& path)
{
    RdFileChooser::setSaveFunction([this, path](QWidget* parent, const QString& caption, const QString& filter,
                                                const QString& suffix) {
        ++m_saveQuestions;
        // QCOMPARE leaves the enclosing function with a plain return when it fails, which does not
        // fit a function returning a QString. The inner void lambda takes that return, and the
        // path is still handed back below.
        [&] {
            QCOMPARE(parent, m_dialog.get());
            QCOMPARE(caption, QString("另存为"));
            QCOMPARE(filter, QString("cer files(*.cer)"));
            QCOMPARE(suffix, QString("cer"));
        }();
        return path;
    });
}

void TestRdCertificateDialog::openAndClose()
{
    // exec() blocks until the dialog ends, so the click on Cancel is queued first and runs inside
    // its event loop. With the dialog as context the timer is dropped if the dialog is destroyed.
    QTimer::singleShot(0, m_dialog.get(), [this] { button(1)->click(); });
    m_dialog->exec();
}

void TestRdCertificateDialog::construction()
{
    QCOMPARE(m_dialog->windowTitle(), QString("Certificate information"));
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(tabs()->tabText(0), QString("常规"));
    QCOMPARE(tabs()->tabText(1), QString("详细信息"));
    QCOMPARE(button(0)->text(), QString("保存"));
    QCOMPARE(button(1)->text(), QString("取消"));
    // No setCert() call has been made yet, so there is nothing to save.
    QVERIFY(!button(0)->isEnabled());
    QVERIFY(m_dialog->windowFlags() & Qt::Tool);

    // The field tree: head, "Certificate" with its groups, then the signature algorithm and value.
    QTreeWidgetItem* head = fields()->topLevelItem(0);
    QCOMPARE(fields()->topLevelItemCount(), 1);
    // "333" is the head's text until setCerInfo() replaces it with the subject's name.
    QCOMPARE(head->text(0), QString("333"));
    QCOMPARE(head->childCount(), 3);
    QTreeWidgetItem* certificate = head->child(0);
    QStringList names;
    for (int i = 0; i < certificate->childCount(); ++i)
        names << certificate->child(i)->text(0) + "/" + QString::number(certificate->child(i)->childCount());
    QCOMPARE(names, QStringList({"Version/0", "Serial/0", "Certificate algorithm/0", "Issuer/0", "Expiration date/2",
                                 "User/0", "User public key/2", "Expand/8"}));
    QCOMPARE(head->child(1)->text(0), QString("Certificate algorithm"));
    QCOMPARE(head->child(2)->text(0), QString("Certificate value"));
    QVERIFY(certificate->isExpanded());
}

void TestRdCertificateDialog::layout()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(button(0)->geometry(), QRect(346, 642, 80, 28));
    QCOMPARE(button(1)->geometry(), QRect(436, 642, 80, 28));
    QCOMPARE(tabs()->geometry(), QRect(0, 0, 530, 630));
    const QList<RdEditWidget*> panels = m_dialog->findChildren<RdEditWidget*>();
    QCOMPARE(panels.size(), 4);
    // The panels are stacked without gaps: the first starts at 70, and each next one must start
    // where the one before ends. Their heights are taken from the widgets, not fixed here.
    int y = 70;
    for (RdEditWidget* panel : panels) {
        QCOMPARE(panel->geometry().topLeft(), QPoint(15, y));
        QCOMPARE(panel->width(), 500);
        y += panel->height();
    }
    QCOMPARE(chain()->geometry(), QRect(15, 50, 500, 80));
    QCOMPARE(m_dialog->findChild<RdTreeWidget*>()->geometry(), QRect(15, 170, 500, 256));
    QCOMPARE(m_dialog->findChild<QTextEdit*>("valuePane")->geometry(), QRect(15, 466, 500, 96));
}

void TestRdCertificateDialog::commonPage()
{
    Record signer("Signer", "01:02");
    signer.setExtKeyUsage({"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.4"});
    // Starts from the second page, so the check for page 0 below shows that setCerInfo() itself
    // switched back.
    tabs()->setCurrentIndex(1);
    m_dialog->setCerInfo(signer.info, true);
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(identity(), QString("签名者的身份有效"));
    // The extended usages sit in a line edit placed directly on the page, outside the four panels,
    // one usage per line with a line break after the last.
    QCOMPARE(tabs()->widget(0)->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)->text(), QString("客户端身份验证\n安全电子邮件\n"));
    const QList<RdEditWidget*> panels = m_dialog->findChildren<RdEditWidget*>();
    QCOMPARE(panelTexts(panels.at(0)), QStringList({"Signer", "Signer O", "Signer OU", "01:02"}));
    QCOMPARE(panelTexts(panels.at(1)), QStringList({"Root", "Root O", "Root OU"}));
    QCOMPARE(panelTexts(panels.at(2)), QStringList({"2024-01-02:03:04:05", "2034-01-02:03:04:05"}));
    QCOMPARE(panelTexts(panels.at(3)), QStringList({"SM3:01:02", "SHA1:01:02"}));
    QCOMPARE(fields()->topLevelItem(0)->text(0), QString("Signer"));

    // In a zeroed record the text pointers are null. The same panels must then show empty texts,
    // with nothing left from the signer.
    m_dialog->setCerInfo(CertDetailInfo_st{}, false);
    QCOMPARE(identity(), QString("签名者的身份未知"));
    QCOMPARE(panelTexts(panels.at(0)), QStringList({"", "", "", ""}));
}

void TestRdCertificateDialog::chainTree()
{
    const Record signer("Signer", "01");
    const Record intermediate("Intermediate", "02");
    const Record root("Root", "03");
    m_dialog->setCerInfo(signer.info, true);
    // The chain comes leaf first, and the tree shows it upside down: the last record, Root,
    // becomes the top item, and Signer ends two levels below it.
    m_dialog->addCertChain({signer.info, intermediate.info, root.info});
    QCOMPARE(chain()->topLevelItemCount(), 1);
    QTreeWidgetItem* top = chain()->topLevelItem(0);
    QCOMPARE(top->text(0), QString("Root"));
    QCOMPARE(top->child(0)->text(0), QString("Intermediate"));
    QTreeWidgetItem* leaf = top->child(0)->child(0);
    QCOMPARE(leaf->text(0), QString("Signer"));
    // The record whose serial number equals that of setCerInfo() becomes the current item, here
    // "01".
    QCOMPARE(chain()->currentItem(), leaf);
    QVERIFY(leaf->isSelected());
    QVERIFY(top->isExpanded() && top->child(0)->isExpanded());
    QCOMPARE(fields()->topLevelItem(0)->text(0), QString("Signer"));
    // No leaf of the field tree is chosen yet: the pane shows the version.
    QCOMPARE(value(), QString("V3"));

    // Rebuilt from scratch for the next certificate.
    const Record other("Other", "09");
    m_dialog->setCerInfo(other.info, false);
    m_dialog->addCertChain({other.info});
    QCOMPARE(chain()->topLevelItemCount(), 1);
    QCOMPARE(chain()->topLevelItem(0)->text(0), QString("Other"));
    QCOMPARE(chain()->topLevelItem(0)->childCount(), 0);
    QCOMPARE(chain()->currentItem(), chain()->topLevelItem(0));

    // Switching to the details puts the certificate in focus back.
    m_dialog->addCertChain({other.info, root.info});
    // Moves the focus away to Root first, so the page switch has something to restore.
    // setCerInfo() left page 0 open, so going to page 1 is a real change and the tab widget
    // signals it.
    chain()->setCurrentItem(chain()->topLevelItem(0));
    tabs()->setCurrentIndex(1);
    QCOMPARE(chain()->currentItem()->text(0), QString("Other"));
}

void TestRdCertificateDialog::field_data()
{
    // The field type travels as a plain int, which QFETCH can read without registering the enum as
    // a metatype. field() casts it back.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("version") << int(RdCertificateDialog::VersionField) << "V3";
    QTest::newRow("serial") << int(RdCertificateDialog::SerialField) << "0A:0B";
    QTest::newRow("algorithm") << int(RdCertificateDialog::SignAlgorithmField) << "sm3SM2";
    QTest::newRow("issuer") << int(RdCertificateDialog::IssuerField) << "CN = Root\n";
    QTest::newRow("subject") << int(RdCertificateDialog::SubjectField) << "CN = Signer\n";
    QTest::newRow("not before") << int(RdCertificateDialog::NotBeforeField) << "2024-01-02:03:04:05";
    QTest::newRow("not after") << int(RdCertificateDialog::NotAfterField) << "2034-01-02:03:04:05";
    QTest::newRow("SM2 key") << int(RdCertificateDialog::PublicKeyAlgorithmField) << "国密算法SM2 (256 Bits)";
    QTest::newRow("public key") << int(RdCertificateDialog::PublicKeyField) << "04:AA";
    QTest::newRow("constraints") << int(RdCertificateDialog::BasicConstraintsField) << "CA:FALSE";
    QTest::newRow("subject key id") << int(RdCertificateDialog::SubjectKeyIdField) << "11:22";
    QTest::newRow("authority key id") << int(RdCertificateDialog::AuthorityKeyIdField) << "KeyID= 33:44";
    QTest::newRow("AIA") << int(RdCertificateDialog::AuthorityInfoAccessField) << "CA Issuers - URI:http://x/";
    QTest::newRow("CRL") << int(RdCertificateDialog::CrlDistPointsField) << "URI:http://x/crl";
    QTest::newRow("policies") << int(RdCertificateDialog::CertPoliciesField) << "Policy: 2.23.140.1.1";
    QTest::newRow("signature algorithm") << int(RdCertificateDialog::CertSignAlgorithmField) << "sm3SM2";
    QTest::newRow("signature value") << int(RdCertificateDialog::CertSignValueField) << "30:45";
    // A number that matches none of the fields must give an empty pane, not the text of some other
    // field.
    QTest::newRow("unused value") << 4 << "";
}

void TestRdCertificateDialog::field()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    Record signer("Signer", "0A:0B");
    // These texts are not set by Record's constructor. Each gets a different value, so a field
    // wired to the wrong member shows up in its row.
    signer.set(&CertDetailInfo_st::publicKey, "04:AA");
    signer.set(&CertDetailInfo_st::basicConstraints, "CA:FALSE");
    signer.set(&CertDetailInfo_st::subjectKeyId, "11:22");
    signer.set(&CertDetailInfo_st::authorityKeyId, "KeyID= 33:44");
    signer.set(&CertDetailInfo_st::authorityInfoAccess, "CA Issuers - URI:http://x/");
    signer.set(&CertDetailInfo_st::crlDistPoints, "URI:http://x/crl");
    signer.set(&CertDetailInfo_st::certPolicies, "Policy: 2.23.140.1.1");
    signer.set(&CertDetailInfo_st::signatureValue, "30:45");
    // The root's serial number differs from the signer's "0A:0B", so the signer stays the
    // certificate in focus.
    const Record root("Root", "01");
    m_dialog->setCerInfo(signer.info, true);
    m_dialog->addCertChain({signer.info, root.info});
    QCOMPARE(showField(RdCertificateDialog::TypeCerInfo(type)), expected);
}

void TestRdCertificateDialog::keyUsage_data()
{
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("keyType");
    QTest::addColumn<int>("keyBits");
    QTest::addColumn<QString>("usageText");
    QTest::addColumn<QString>("keyText");
    // The names are listed from the lowest bit up, with the whole value in hex behind them. 192 is
    // 64 + 128, so the 64 name comes first and the bracket shows c0. SM2 goes through the
    // translated text; other key types are shown as type and size.
    QTest::newRow("signing") << 192 << "SM2" << 256 << "Non Pepudiation, Digial Signature (c0)" << "国密算法SM2 (256 Bits)";
    QTest::newRow("none") << 0 << "RSA" << 2048 << "(0)" << "RSA(2048 Bits)";
    QTest::newRow("encipher only") << 1 << "RSA" << 3072 << "Encipher Only (1)" << "RSA(3072 Bits)";
    QTest::newRow("authority") << 6 << "ECC" << 384 << "CRL Signature, Key Certificate Signature (6)" << "ECC(384 Bits)";
    // 32768 + 8 is 0x8008, which takes the full 16 bits. An empty key type gives an empty text,
    // even without "(0 Bits)".
    QTest::newRow("decipher only") << 32768 + 8 << "" << 0 << "Key Agreement, Decipher Only (8008)" << "";
}

void TestRdCertificateDialog::keyUsage()
{
    QFETCH(int, usage);
    QFETCH(QString, keyType);
    QFETCH(int, keyBits);
    QFETCH(QString, usageText);
    QFETCH(QString, keyText);
    Record signer("Signer", "01");
    // The value has to stay unsigned: 32776 does not fit a signed 16-bit number.
    signer.info.keyUsage = quint16(usage);
    signer.setKey(keyType.toLatin1().constData(), keyBits);
    m_dialog->setCerInfo(signer.info, true);
    m_dialog->addCertChain({signer.info});
    QCOMPARE(showField(RdCertificateDialog::KeyUsageField), usageText);
    QCOMPARE(showField(RdCertificateDialog::PublicKeyAlgorithmField), keyText);
}

void TestRdCertificateDialog::extKeyUsage()
{
    Record signer("Signer", "01");
    signer.setExtKeyUsage({"1.3.6.1.5.5.7.3.2", "1.2.3.4", "1.3.6.1.5.5.7.3.4"});
    QCOMPARE(m_dialog->GetExtkeyusage(signer.info), QString("客户端身份验证\n安全电子邮件\n"));
    m_dialog->setCerInfo(signer.info, true);
    m_dialog->addCertChain({signer.info});
    // The details pane words client authentication differently from GetExtkeyusage(): this text
    // comes from the installed translation, the one above does not. Both wordings are fixed by
    // this test.
    QCOMPARE(showField(RdCertificateDialog::ExtKeyUsageField), QString("客户端身份认证\n安全电子邮件\n"));

    Record other("Other", "02");
    other.setExtKeyUsage({"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.3", "1.3.6.1.5.5.7.3.8", "1.3.6.1.5.5.7.3.9"});
    QCOMPARE(m_dialog->GetExtkeyusage(other.info), QString("服务器身份认证\n代码签名验证\n时间戳签名验证\nOCSP验证\n"));
}

void TestRdCertificateDialog::noMatchingSerial()
{
    const Record signer("Signer", "01");
    const Record someone("Someone", "07");
    const Record root("Root", "03");
    m_dialog->setCerInfo(signer.info, true);
    // Neither "07" nor "03" is the signer's "01". The tree is built all the same, but no item
    // becomes current and the field pane has no certificate to read from, while the head keeps the
    // name given by setCerInfo().
    m_dialog->addCertChain({someone.info, root.info});
    QCOMPARE(chain()->topLevelItem(0)->text(0), QString("Root"));
    QCOMPARE(fields()->topLevelItem(0)->text(0), QString("Signer"));
    QVERIFY(!chain()->currentItem());
    QCOMPARE(showField(RdCertificateDialog::SerialField), QString());

    // An empty chain must clear the tree built just before.
    m_dialog->addCertChain({});
    QCOMPARE(chain()->topLevelItemCount(), 0);
}

void TestRdCertificateDialog::clickedChainItem()
{
    // Real mouse clicks need the item rectangles of a window that is laid out and visible.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    const Record signer("Signer", "01");
    const Record rootRecord("Root", "03");
    m_dialog->setCerInfo(signer.info, true);
    m_dialog->addCertChain({signer.info, rootRecord.info});
    tabs()->setCurrentIndex(1);
    // Head, then "Certificate", then its second child, which is "Serial".
    QTreeWidgetItem* serialLeaf = fields()->topLevelItem(0)->child(0)->child(1);
    fields()->setCurrentItem(serialLeaf);
    QTest::mouseClick(fields()->viewport(), Qt::LeftButton, {}, fields()->visualItemRect(serialLeaf).center());
    QCOMPARE(value(), QString("01"));

    QTreeWidgetItem* root = chain()->topLevelItem(0);
    // Choosing another certificate keeps the chosen field: the pane goes from the signer's serial
    // number to the root's without a new click in the field tree.
    QTest::mouseClick(chain()->viewport(), Qt::LeftButton, {}, chain()->visualItemRect(root).center());
    QCOMPARE(fields()->topLevelItem(0)->text(0), QString("Root"));
    QCOMPARE(value(), QString("03"));
}

void TestRdCertificateDialog::save_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("written");
    const QByteArray der = QByteArray::fromHex("3082010a0203010001");
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n"
                           "-----BEGIN CERTIFICATE-----\nMIIC\n-----END CERTIFICATE-----\n";
    QTest::newRow("Base64 becomes DER") << der.toBase64() << der;
    // 12 Base64 characters get a line break after the first 4 and a NUL at the end. Both must be
    // ignored in decoding, because callers may count the closing NUL in the length.
    QTest::newRow("Base64 with line breaks and NUL") << der.toBase64().insert(4, "\r\n") + QByteArray(1, '\0') << der;
    // Two blocks, so a save that decoded or kept just the first would be noticed.
    QTest::newRow("PEM chain as it is") << pem << pem;
    QTest::newRow("DER as it is") << der << der;
}

void TestRdCertificateDialog::save()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    const QString path = dir.filePath("signer.cer");
    // Each data row has its own temporary directory, so the file read below can come only from
    // this click.
    answerSave(path);
    m_dialog->setCert(given, given.size());
    QVERIFY(button(0)->isEnabled());
    button(0)->click();
    QCOMPARE(m_saveQuestions, 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
}

void TestRdCertificateDialog::cancelledSave()
{
    QTemporaryDir dir;
    answerSave(QString());
    m_dialog->setCert("MIIB", 4);
    button(0)->click();
    QCOMPARE(m_saveQuestions, 1);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestRdCertificateDialog::failedSaveIsReported()
{
    QTemporaryDir dir;
    // The directory "missing" is never created, so the file cannot be opened for writing.
    answerSave(dir.filePath("missing/signer.cer"));
    m_dialog->setCert("MIIB", 4);
    QString reported;
    // The message box blocks inside click(), so the reader is queued beforehand and runs in the
    // box's event loop. It must close the box for click() to return. If no box appears, reported
    // stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            reported = box->windowTitle() + "|" + box->text();
            box->close();
        }
    });
    button(0)->click();
    QCOMPARE(reported, "错误提示|证书保存失败：" + dir.filePath("missing/signer.cer"));
}

// A viewer opened without a certificate has nothing to save, whatever an earlier opening had.
void TestRdCertificateDialog::nextOpeningForgetsTheCertificate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("signer.cer");
    answerSave(path);
    m_dialog->setCert("MIIB", 4);
    openAndClose();
    QVERIFY(!button(0)->isEnabled());
    // click() does nothing on a disabled button, so the slot is called directly to show that it
    // asks for no file name either.
    m_dialog->onSaveSignCert();
    QCOMPARE(m_saveQuestions, 0);
    QVERIFY(!QFile::exists(path));

    // The length decides, not the pointer: 0 bytes count as no certificate, although the text is
    // there.
    m_dialog->setCert("MIIC", 0);
    QVERIFY(!button(0)->isEnabled());
    m_dialog->setCert("MIIC", 4);
    QVERIFY(button(0)->isEnabled());
}

// A signer and its root made here, read by the seal engine, shown, and saved as a file other tools read.
void TestRdCertificateDialog::sm2Chain()
{
    CertificateProfile rootProfile = CertificateProfile::authority("Fennick Root");
    rootProfile.organization = "Fennick CA";
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), rootProfile);
    CertificateProfile signerProfile = CertificateProfile::endEntity("张三");
    signerProfile.organization = "测试单位";
    // Fixed in UTC, while the dialog shows local time. The expected texts are converted the same
    // way below, so the test passes in any time zone: at UTC+8, 14:07:09 is shown as 22:07:09.
    signerProfile.notBefore = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    signerProfile.notAfter = signerProfile.notBefore.addYears(5);
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::Sm2), signerProfile);
    QVERIFY(!signer.isNull());
    const QByteArray der = signer.certificate().der();
    const EngineRecord signerRecord(der);
    const EngineRecord rootRecord(root.certificate().der());

    QTemporaryDir dir;
    const QString shown = writeFixture(dir, "shown.cer", der);
    QVERIFY(!shown.isEmpty());
    const QString localTime = QStringLiteral("yyyy-MM-dd:hh:mm:ss");
    m_dialog->setCert(der.toBase64(), der.toBase64().size());
    m_dialog->setCerInfo(signerRecord.info, true);
    m_dialog->addCertChain({signerRecord.info, rootRecord.info});

    const QList<RdEditWidget*> panels = m_dialog->findChildren<RdEditWidget*>();
    QCOMPARE(panelTexts(panels.at(0)),
             QStringList({"张三", "测试单位", "", colonHex(opensslValue(shown, {"-serial"}))}));
    QCOMPARE(panelTexts(panels.at(1)), QStringList({"Fennick Root", "Fennick CA", ""}));
    QCOMPARE(panelTexts(panels.at(2)), QStringList({signerProfile.notBefore.toLocalTime().toString(localTime),
                                                    signerProfile.notAfter.toLocalTime().toString(localTime)}));
    const QStringList fingerprints = {opensslValue(shown, {"-fingerprint", "-sm3"}),
                                      opensslValue(shown, {"-fingerprint", "-sha1"})};
    QCOMPARE(panelTexts(panels.at(3)), fingerprints);

    QTreeWidgetItem* top = chain()->topLevelItem(0);
    QCOMPARE(top->text(0), QString("Fennick Root"));
    QCOMPARE(chain()->currentItem(), top->child(0));
    QCOMPARE(top->child(0)->text(0), QString("张三"));
    QVERIFY(top->child(0)->isSelected());
    QCOMPARE(showField(RdCertificateDialog::PublicKeyAlgorithmField), QString("国密算法SM2 (256 Bits)"));
    QCOMPARE(showField(RdCertificateDialog::KeyUsageField), QString("Non Pepudiation, Digial Signature (c0)"));
    QCOMPARE(showField(RdCertificateDialog::SignAlgorithmField), QString("sm3SM2"));

    const QString saved = dir.filePath("saved.cer");
    answerSave(saved);
    button(0)->click();
    // opensslValue() reads its input as DER, so equal fingerprints show that the Base64 given to
    // setCert() was saved as the signer's DER certificate.
    QCOMPARE(QStringList({opensslValue(saved, {"-fingerprint", "-sm3"}), opensslValue(saved, {"-fingerprint", "-sha1"})}),
             fingerprints);
}

// The class with Q_OBJECT is declared in this source, so the moc output has to be included after
// it.
QTEST_MAIN(TestRdCertificateDialog)
#include "tst_rdcertificatedialog.moc"
