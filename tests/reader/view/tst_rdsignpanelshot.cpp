/*
 * Builds the signature side panel and the sign banner on plain canvas widgets and saves each
 * canvas as a PNG. initTestCase installs the icons and the Chinese texts before the slots build
 * their widgets. panel and banner then fill a canvas and pass it to save, whose result decides the
 * test; how the pictures look is left to the person who opens them.
 */
#include "CT_SealData.h"
#include "TestIconResources.h"
#include "TestTlsCa.h"
#include "TestTranslator.h"
#include "rdlefttoolwidget.h"
#include "rdsigntipswidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslCertificate>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <vector>

// Writes pictures for a human look, in Chinese and with stand-in icons:
// <build>/tests/reader/view/shots/left-panel.png (the side panel with three signatures, and collapsed) and
// <build>/tests/reader/view/shots/sign-banner.png (the banner in its five states).
class TestRdSignPanelShot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panel();
    void banner();

private:
    static bool save(QWidget& canvas, const QString& name);

    TestIconResources m_icons;
    // installTranslator does not take ownership, so the translator is a member and lives as long
    // as the test object.
    TestTranslator m_chinese;
};

void TestRdSignPanelShot::initTestCase()
{
    m_icons.addSignatureUi();
    QVERIFY(m_icons.install());
    m_chinese.addSignatureUi();
    QCoreApplication::installTranslator(&m_chinese);
}

// Shows the canvas, waits for the window and grabs it with its children. A window that is not
// exposed, a folder that cannot be made or an image that cannot be written gives false, which
// fails the calling test.
bool TestRdSignPanelShot::save(QWidget& canvas, const QString& name)
{
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas))
        return false;
    const QString folder = QCoreApplication::applicationDirPath() + "/shots";
    const QString path = folder + "/" + name;
    // mkpath also succeeds when the folder is already there, so a repeated run replaces the
    // pictures.
    if (!QDir().mkpath(folder) || !canvas.grab().save(path))
        return false;
    qInfo("picture written to %s", qPrintable(path));
    return true;
}

void TestRdSignPanelShot::panel()
{
    QWidget canvas;
    canvas.setFixedSize(300, 620);
    canvas.setAutoFillBackground(true);
    canvas.setPalette(QPalette(QColor(235, 235, 235)));
    auto* open = new RdLeftToolWidget(&canvas);
    open->setGeometry(10, 10, 240, 600);
    auto* collapsed = new RdLeftToolWidget(&canvas);
    // Starts at x = 260 on a canvas 300 wide, so at most 40 pixels of this panel can show in the
    // picture.
    collapsed->setGeometry(260, 10, 240, 600);
    collapsed->onCollected(true);

    struct Signer
    {
        QByteArray name;
        int certify;
        bool changed;
        bool timestamp;
        int page;
    };
    // The panel is given raw pointers to these records. Holding them by unique_ptr keeps their
    // addresses stable when the vector grows.
    std::vector<std::unique_ptr<CT_SealData>> records;
    for (const Signer& signer : {Signer{"张三", 0, false, true, 0}, Signer{"北京某某科技有限公司", 1, false, false, 2},
                                 Signer{"李四", 0, true, false, 4}}) {
        const TestTlsCa ca(signer.name);
        // The certificate travels as base64 of its DER form, so the PEM text is converted first.
        records.push_back(std::make_unique<CT_SealData>(
            "seal", 40, 40, QString(), QString(), QString(), QString(),
            QSslCertificate(ca.certificatePem()).toDer().toBase64(), QByteArray(), QString(), 0, 0, QString(),
            QString(), QByteArray()));
        records.back()->certifyMode = signer.certify;
        records.back()->docChanged = signer.changed;
        records.back()->hasTimestamp = signer.timestamp;
        open->addSignatureItem(records.back().get(), signer.page, 0);
    }
    open->showSignatureWidget();
    open->findChild<QTreeWidget*>()->expandAll();

    QVERIFY(save(canvas, "left-panel.png"));
}

void TestRdSignPanelShot::banner()
{
    QWidget canvas;
    canvas.setFixedSize(800, 5 * 45);
    canvas.setAutoFillBackground(true);
    canvas.setPalette(QPalette(Qt::white));
    const QList<QPair<SignType, QString>> states{
        {SignedValid, "已签名且所有签名都有效"},
        {SignedInvalid, "至少一个签名是无效"},
        {Unsigned, "此文档未签名，发布者未知"},
        {CertifiedValid, "已签名且所有签名都有效"},
        {CertifiedInvalid, "至少一个签名是无效"},
    };
    for (int i = 0; i < states.size(); ++i) {
        auto* banner = new RdSignTipsWidget(&canvas);
        // Banners are 35 high and start 45 apart, which leaves gaps of 10; the fifth covers 180 to
        // 215 of the 225 pixels.
        banner->setGeometry(0, 45 * i, 800, 35);
        banner->setTimestampVisible(states.at(i).first == SignedValid);
        banner->setInfo(states.at(i).second);
        banner->setSignStatus(states.at(i).first);
    }

    QVERIFY(save(canvas, "sign-banner.png"));
}

QTEST_MAIN(TestRdSignPanelShot)
#include "tst_rdsignpanelshot.moc"
