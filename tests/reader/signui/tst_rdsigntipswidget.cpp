/*
 * Tests a banner that shows the signature state of a document through icon buttons, a text and a
 * coloured band. init() places a new banner in a parent widget for each test row, and button()
 * finds its push buttons by their order of creation. Icons are checked through style sheets,
 * colours through pixels of a grabbed image, and clicks through the signals they cause. The pixel
 * positions used rely on the 800 x 35 size that init() sets.
 */
#include "CT_SealData.h"
#include "TestTranslator.h"
#include "rdsigntipswidget.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QString kIcons = ":/icons/source/icons/";
const QColor kGreenTop(245, 255, 250), kGreenBottom(221, 249, 234), kGreenLine(188, 227, 209);
const QColor kRedTop(249, 232, 232), kRedBottom(241, 199, 199), kRedLine(231, 158, 158);
const QColor kGreyTop(241, 241, 241), kGreyBottom(215, 215, 215);

// The values are positions in the list that button() reads, so their order must follow the order
// in which the banner creates its buttons.
enum Button { Status, Timestamp, Level, Show };

// An empty icon gives "border-image:url();", the style expected when a status or level has no
// image.
QString imageStyle(const QString& icon)
{
    return QString("border-image:url(%1);").arg(icon.isEmpty() ? QString() : kIcons + icon);
}

bool near(const QColor& actual, const QColor& expected)
{
    // Applied to each channel by itself: an expected red of 221 accepts 218 to 224. This leaves
    // room for blending between the top and bottom colours.
    const int tolerance = 3;
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Integer division rounds down: for kGreenLine and kGreenBottom the result is (204, 238, 221), as
// (188 + 221) / 2 gives 204.
QColor halfway(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// A macro, because QVERIFY2 reports the line it stands on and returns from the enclosing function;
// inside a helper it would do both for the helper and not for the test.
#define QCOMPARE_COLOR(actual, expected)                                                                        \
    QVERIFY2(near(actual, expected), qPrintable(QString("%1 is not near %2").arg((actual).name(), (expected).name())))
}

class TestRdSignTipsWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshBanner_data();
    void freshBanner();
    void status_data();
    void status();
    void certLevel_data();
    void certLevel();
    void clicks_data();
    void clicks();
    void geometry_data();
    void geometry();
    void timestampButton();

private:
    QPushButton* button(Button which) const;

    std::unique_ptr<QWidget> m_tab; // holds the banner as a document tab does
    RdSignTipsWidget* m_banner = nullptr;
};

void TestRdSignTipsWidget::init()
{
    m_tab = std::make_unique<QWidget>();
    m_tab->resize(800, 100);
    // The tab owns the banner, so cleanup() deletes it by resetting m_tab and then just clears the
    // pointer.
    m_banner = new RdSignTipsWidget(m_tab.get());
    m_banner->setGeometry(0, 0, 800, 35);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
}

void TestRdSignTipsWidget::cleanup()
{
    m_tab.reset();
    m_banner = nullptr;
}

// The buttons in the order the banner makes them.
QPushButton* TestRdSignTipsWidget::button(Button which) const
{
    // Direct children only, so that buttons nested deeper cannot shift the positions. value()
    // gives null when there are too few buttons.
    return m_banner->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).value(which);
}

void TestRdSignTipsWidget::freshBanner_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("showText");
    QTest::newRow("Chinese") << true << "查看签名";
    QTest::newRow("English") << false << "Show Signature";
}

void TestRdSignTipsWidget::freshBanner()
{
    QFETCH(bool, chinese);
    QFETCH(QString, showText);
    TestTranslator translator;
    translator.addSignatureUi();
    if (chinese)
        QCoreApplication::installTranslator(&translator);
    // Runs even when a failed comparison returns early, and before the translator is destroyed,
    // since locals go in reverse order. For the English row there is nothing to remove, which does
    // no harm.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    // The framework has already built a banner, but before the translator was installed. Building
    // again makes the texts come from the translator; assigning m_tab deletes the first tab along
    // with its banner.
    init();

    QCOMPARE(m_banner->findChildren<QPushButton*>().size(), 4);
    QCOMPARE(button(Show)->text(), showText);
    QCOMPARE(button(Status)->styleSheet(), imageStyle("certify_err_22.png"));
    QCOMPARE(button(Timestamp)->styleSheet(), imageStyle("T_1.png"));
    QCOMPARE(button(Level)->styleSheet(), imageStyle("lv1_1.png"));
    // The three buttons already carry an image here, but they stay hidden until a status or
    // timestamp is set.
    for (Button hidden : {Status, Timestamp, Level}) {
        QVERIFY(button(hidden)->isHidden());
        QCOMPARE(button(hidden)->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(button(Show)->isVisible());
    QCOMPARE_COLOR(m_banner->grab().toImage().pixelColor(790, 0), kGreyTop);
}

void TestRdSignTipsWidget::status_data()
{
    QTest::addColumn<int>("previous"); // -1: none
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    QTest::addColumn<QColor>("line");
    QTest::newRow("signed, valid") << -1 << 0 << "signature_1.png" << kGreenTop << kGreenBottom << kGreenLine;
    QTest::newRow("signed, invalid") << -1 << 1 << "signerror_1.png" << kRedTop << kRedBottom << kRedLine;
    // The line has the bottom colour here, so the halfway value in the last row is the bottom
    // colour as well.
    QTest::newRow("unsigned") << -1 << 2 << "unknown_1.png" << kGreyTop << kGreyBottom << kGreyBottom;
    QTest::newRow("certified, valid") << -1 << 3 << "certify_22.png" << kGreenTop << kGreenBottom << kGreenLine;
    QTest::newRow("certified, invalid") << -1 << 4 << "certify_err_22.png" << kRedTop << kRedBottom << kRedLine;
    QTest::newRow("certified invalid after valid") << 0 << 4 << "certify_err_22.png" << kRedTop << kRedBottom
                                                   << kRedLine;
    // Status 1 turns the band red first; value 7 then clears the icon but leaves the red in place.
    // The next row shows that without an earlier status the initial grey remains.
    QTest::newRow("unknown value keeps the colours") << 1 << 7 << QString() << kRedTop << kRedBottom << kRedLine;
    QTest::newRow("unknown value first") << -1 << 7 << QString() << kGreyTop << kGreyBottom << kGreyBottom;
}

void TestRdSignTipsWidget::status()
{
    QFETCH(int, previous);
    QFETCH(int, type);
    QFETCH(QString, icon);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QFETCH(QColor, line);
    if (previous >= 0)
        m_banner->setSignStatus(SignType(previous));

    m_banner->setSignStatus(SignType(type));

    QCOMPARE(button(Status)->styleSheet(), imageStyle(icon));
    // Setting a status is what shows the button, even for a value that has no icon.
    QVERIFY(button(Status)->isVisible());
    // Right of the show button, where nothing covers the band; the line half covers the last row.
    const QImage shot = m_banner->grab().toImage();
    // At this width the show button covers x 710 to 779, so 790 is clear of it. Rows run from 0 to
    // 34: 33 is the last one without the line.
    QCOMPARE_COLOR(shot.pixelColor(790, 0), top);
    QCOMPARE_COLOR(shot.pixelColor(790, 33), bottom);
    QCOMPARE_COLOR(shot.pixelColor(790, 34), halfway(line, bottom));
}

void TestRdSignTipsWidget::certLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    QTest::newRow("level 1") << 0 << "lv1_1.png";
    QTest::newRow("level 2") << 1 << "lv2_1.png";
    QTest::newRow("level 3") << 2 << "lv3_1.png";
    QTest::newRow("level 4") << 3 << "lv4_1.png";
    QTest::newRow("unknown level") << 4 << "lv_Question_1.png";
    QTest::newRow("out of range") << 7 << QString();
}

void TestRdSignTipsWidget::certLevel()
{
    QFETCH(int, level);
    QFETCH(QString, icon);

    m_banner->setCertLevel(CertLevelType(level));

    QCOMPARE(button(Level)->styleSheet(), imageStyle(icon));
    // Setting a level changes the image but does not bring the button up.
    QVERIFY(button(Level)->isHidden());
}

void TestRdSignTipsWidget::clicks_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<QList<int>>("counts"); // properties, timestamps, list requests
    QTest::newRow("status, record set") << int(Status) << true << QList<int>{1, 0, 0};
    QTest::newRow("status, no record") << int(Status) << false << QList<int>{0, 0, 0};
    QTest::newRow("timestamp, record set") << int(Timestamp) << true << QList<int>{0, 1, 0};
    QTest::newRow("timestamp, no record") << int(Timestamp) << false << QList<int>{0, 0, 0};
    QTest::newRow("level, record set") << int(Level) << true << QList<int>{0, 0, 0};
    // The request for the list carries no record, so it must come without one being set.
    QTest::newRow("show signature, no record") << int(Show) << false << QList<int>{0, 0, 1};
}

void TestRdSignTipsWidget::clicks()
{
    QFETCH(int, clicked);
    QFETCH(bool, withRecord);
    QFETCH(QList<int>, counts);
    CT_SealData record("seal", 40, 40, QString(), QString(), QString(), QString(), QByteArray(), QByteArray(),
                       QString(), 0, 0, QString(), QString(), QByteArray());
    if (withRecord)
        m_banner->setSealData(&record);
    // Together with the next call this makes the status and timestamp buttons visible, so that
    // they can take real mouse clicks.
    m_banner->setSignStatus(SignedValid);
    m_banner->setTimestampVisible(true);
    QList<CT_SealData*> properties;
    QList<CT_SealData*> timestamps;
    connect(m_banner, &RdSignTipsWidget::sigSignProperty, this, [&](CT_SealData* r) { properties << r; });
    connect(m_banner, &RdSignTipsWidget::sigSignTimestamp, this, [&](CT_SealData* r) { timestamps << r; });
    QSignalSpy showList(m_banner, &RdSignTipsWidget::sigShowSignList);

    // The level button stays hidden and cannot be reached by the mouse; click() triggers it all
    // the same, which proves that it sends none of the three signals.
    if (button(Button(clicked))->isVisible())
        QTest::mouseClick(button(Button(clicked)), Qt::LeftButton);
    else
        button(Button(clicked))->click();

    QCOMPARE((QList<int>{properties.size(), timestamps.size(), showList.count()}), counts);
    // Compares addresses: the signals must hand on the very pointer given to setSealData().
    for (CT_SealData* sent : properties + timestamps)
        QCOMPARE(sent, &record);
}

void TestRdSignTipsWidget::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("show");
    QTest::addColumn<int>("infoWidth");
    // The button starts 90 from the right edge and is centred with rounding down: 800 - 90 = 710
    // and (35 - 24) / 2 = 5. The text is 100 narrower than the banner. The next row gives 311, 8
    // and 301.
    QTest::newRow("800 x 35") << QSize(800, 35) << QRect(710, 5, 70, 24) << 700;
    QTest::newRow("401 x 40") << QSize(401, 40) << QRect(311, 8, 70, 24) << 301;
}

void TestRdSignTipsWidget::geometry()
{
    QFETCH(QSize, size);
    QFETCH(QRect, show);
    QFETCH(int, infoWidth);
    m_banner->setInfo("已签名且所有签名都有效");
    m_banner->setSignStatus(SignedValid);

    m_banner->resize(size);
    // Lets events posted by the resize be handled before positions are read.
    QCoreApplication::processEvents();

    QCOMPARE(button(Show)->geometry(), show);
    auto* info = m_banner->findChild<QLabel*>();
    QCOMPARE(info->size(), QSize(infoWidth, size.height()));
    QCOMPARE(info->text(), QString("已签名且所有签名都有效"));
    QCOMPARE(button(Status)->size(), QSize(22, 22));
    QCOMPARE(button(Timestamp)->size(), QSize(22, 22));
    QCOMPARE(button(Level)->size(), QSize(26, 22));
    // 10 from the left edge, then the visible status button and a gap of 10.
    QCOMPARE(button(Status)->x(), 10);
    // 10 + 22 + 10 = 42, so the hidden timestamp and level buttons take up no room.
    QCOMPARE(info->x(), 42);
}

void TestRdSignTipsWidget::timestampButton()
{
    // No status is set here: the timestamp button follows its own setter alone.
    m_banner->setTimestampVisible(true);
    QVERIFY(button(Timestamp)->isVisible());
    m_banner->setTimestampVisible(false);
    QVERIFY(button(Timestamp)->isHidden());
}

QTEST_MAIN(TestRdSignTipsWidget)
#include "tst_rdsigntipswidget.moc"
