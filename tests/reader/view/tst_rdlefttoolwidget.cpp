/*
 * Drives the reader's left panel inside a small host window with synthesized mouse, enter and
 * leave events, then checks its geometry, page switching, collapsing, width dragging and signature
 * list. init() builds a new DragHost with its panel before a test row and cleanup() destroys it,
 * so m_panel is valid only between the two. The icons and the Chinese translator are installed
 * once, before the first panel is built, and the expected texts are therefore Chinese unless a row
 * removes the translator. Child widgets are found by type and ordered by position, since the panel
 * gives no access to them by name.
 */
#include "CT_SealData.h"
#include "TestIconResources.h"
#include "TestTlsCa.h"
#include "TestTranslator.h"
#include "qtcheckedbtn.h"
#include "rddragwidget.h"
#include "rdlefttitlewidget.h"
#include "rdlefttoolbar.h"
#include "rdlefttoolwidget.h"
#include "rdsignaturepage.h"
#include "rdthumbnailitem.h"
#include "rdthumbnailpage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

// Lets the enum be stored in a test data column and read back with QFETCH.
Q_DECLARE_METATYPE(CheckBtnType)

namespace {
const QString kIcons = ":/icons/source/icons/";

// A record as the loader leaves it, with the signer certificate as the OFD seal engine stores it.
std::unique_ptr<CT_SealData> sealRecord(const QByteArray& signerCert)
{
    // The certificate is the eighth positional argument. The status fields are not constructor
    // arguments here, so the tests set them on the finished record.
    return std::make_unique<CT_SealData>("seal", 40, 40, QString(), QString(), QString(), QString(), signerCert,
                                         QByteArray(), QString(), 0, 0, QString(), QString(), QByteArray());
}

QByteArray base64Certificate(const QByteArray& commonName)
{
    const TestTlsCa ca(commonName);
    // PEM is parsed and written again as DER, then encoded as Base64 text.
    return QSslCertificate(ca.certificatePem(), QSsl::Pem).toDer().toBase64();
}

// 'v' valid, 'c' valid certification, 'x' document changed, 'u' signer not trusted.
std::unique_ptr<CT_SealData> recordOfKind(char kind)
{
    // The three fields are set whatever the kind, so a letter other than c, x or u gives the same
    // record as 'v'.
    std::unique_ptr<CT_SealData> record = sealRecord(QByteArray());
    record->certifyMode = kind == 'c';
    record->docChanged = kind == 'x';
    record->certStatus = kind == 'u' ? 20 : 0;
    return record;
}

// Returns the T descendants of parent from top to bottom; findChildren alone gives them in the
// order of the object tree. y() is relative to a widget's own parent, so the order means something
// only for siblings. The parent must not be null.
template <typename T> QList<T*> byPosition(QWidget* parent)
{
    QList<T*> found = parent->findChildren<T*>();
    std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return found;
}

// The nine texts of an entry in the order the panel composes them.
QStringList entryTexts(QTreeWidgetItem* top)
{
    // The tree has four children below an entry: status, details, check time and field position.
    // The check time lands at index 3 of the returned list, which entries() relies on when it
    // takes that text out.
    QTreeWidgetItem* status = top->child(0);
    QTreeWidgetItem* details = top->child(1);
    return {top->text(0),           status->text(0),        details->text(0),
            top->child(2)->text(0), top->child(3)->text(0), status->child(0)->text(0),
            status->child(1)->text(0), status->child(2)->text(0), details->child(0)->text(0)};
}

QImage iconImage(const QIcon& icon)
{
    // One size and one format on both sides leave only the pixels to compare.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shotOf(QWidget* widget)
{
    // grab() renders the widget directly, so other windows on the screen cannot get into the
    // picture.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// What a tool-bar button with this picture looks like.
QImage buttonWithIcon(QtCheckedBtn* button, const QImage& icon)
{
    // Both pictures of the reference are set to the same icon, so the icon does not depend on the
    // checked state. That state is still copied from the real button because it changes the
    // background as well.
    QtCheckedBtn reference;
    reference.resize(button->size());
    reference.setBgColor(Qt::white);
    reference.setIcon(icon);
    reference.setCheckIcon(icon);
    reference.setChecked(button->isChecked());
    return shotOf(&reference);
}

void sendEvent(QWidget* widget, QEvent::Type type)
{
    // The event is delivered at once, without moving the real cursor.
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Holds the panel and does the width drag in its mouse handlers, as the document tab does.
class DragHost : public QWidget
{
public:
    DragHost()
        : panel(new RdLeftToolWidget(this))
    {
        resize(800, 600);
        // 240 is the width that freshPanel() and the rows of collapseAndReopen() without a set
        // width expect.
        panel->setGeometry(0, 0, 240, 600);
    }
    // A child of the host, deleted together with it.
    RdLeftToolWidget* panel;
    // Counts the presses that reach the host, which shows that the drag edge lets them through.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        ++presses;
        // A press starts a drag only if the panel already reports the resize state, which it does
        // once the cursor has entered the edge.
        m_dragging = panel->getResizeStatus();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging)
            return;
        // The panel starts at x 0 of the host, so the cursor's x is the new width. setFixedWidth
        // applies it now; setCurWidth stores it as the width to return to after a collapse.
        panel->setFixedWidth(event->pos().x());
        panel->setCurWidth(event->pos().x());
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // Both flags are cleared; a resize state left on would let the next press anywhere in the
        // host start a drag.
        m_dragging = false;
        panel->setResizeStatus(false);
    }

private:
    bool m_dragging = false;
};

// A mouse event for widget at a point of its window, as the grabbing widget of a press gets it.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& inWindow, Qt::MouseButtons buttons)
{
    // The point is mapped again for each event because the edge moves as the panel grows. With the
    // edge at x 238, window point (239, 100) becomes (1, 100).
    const QPoint at = widget->mapFrom(widget->window(), inWindow);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}
}

class TestRdLeftToolWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshPanel_data();
    void freshPanel();
    void layout();
    void toolBarPresses_data();
    void toolBarPresses();
    void collapseAndReopen_data();
    void collapseAndReopen();
    void dragEdgeResizes();
    void checkedButton_data();
    void checkedButton();

    void entries();
    void signerName_data();
    void signerName();
    void badge_data();
    void badge();
    void nullRecordAddsNothing();
    void requestsPassThrough();

private:
    // Index 0 is the thumbnail button and 1 the signature button, counted from the top.
    QtCheckedBtn* button(int index) const;
    QLabel* titleLabel() const;
    QTreeWidget* tree() const;

    TestIconResources m_icons;
    TestTranslator m_chinese;
    // Owns the window and through it the panel; m_panel is a plain pointer into it.
    std::unique_ptr<DragHost> m_host;
    RdLeftToolWidget* m_panel = nullptr;
};

void TestRdLeftToolWidget::initTestCase()
{
    // QSignalSpy can record an argument of this type only if it is registered.
    qRegisterMetaType<SignaTriggerType>();
    m_icons.addSignatureUi();
    QVERIFY(m_icons.install());
    // Without this check a missing resource would give null images, and the comparison of two null
    // images would pass.
    QVERIFY(!QImage(kIcons + "signature_16.png").isNull());
    m_chinese.addSignatureUi();
    // Has to come before init() builds a panel, so that the panel's texts are translated as they
    // are created.
    QCoreApplication::installTranslator(&m_chinese);
}

void TestRdLeftToolWidget::init()
{
    // When freshPanel() calls this a second time, the new host is built first and the assignment
    // then deletes the old one.
    m_host = std::make_unique<DragHost>();
    m_panel = m_host->panel;
    m_host->show();
    // Sizes, grabs and clicks are reliable only once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestRdLeftToolWidget::cleanup()
{
    m_host.reset();
    m_panel = nullptr;
}

QtCheckedBtn* TestRdLeftToolWidget::button(int index) const
{
    // value() gives a null pointer for an index without a button, where at() would assert.
    return byPosition<QtCheckedBtn>(m_panel->findChild<RdLeftToolBar*>()).value(index);
}

QLabel* TestRdLeftToolWidget::titleLabel() const
{
    return m_panel->findChild<RdLeftTitleWidget*>()->findChild<QLabel*>();
}

QTreeWidget* TestRdLeftToolWidget::tree() const
{
    // Searching below the signature page keeps trees elsewhere in the panel out of the result.
    return m_panel->findChild<RdSignaturePage*>()->findChild<QTreeWidget*>();
}

void TestRdLeftToolWidget::freshPanel_data()
{
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tips");
    QTest::newRow("Chinese") << true << "缩略图" << QStringList{"缩略图", "签名"};
    QTest::newRow("English") << false << "Thumbnail" << QStringList{"Thumbnail", "Signature"};
}

void TestRdLeftToolWidget::freshPanel()
{
    QFETCH(bool, chinese);
    QFETCH(QString, title);
    QFETCH(QStringList, tips);
    if (!chinese)
        QCoreApplication::removeTranslator(&m_chinese);
    // A failed QCOMPARE returns from the function at once, so a guard puts the translator back on
    // that path too. Later tests depend on it.
    const auto restore = qScopeGuard([this] { QCoreApplication::installTranslator(&m_chinese); });
    // The panel that Qt Test's own init() call made was built under the Chinese translator; this
    // one is built under the translators of the row.
    init();

    QCOMPARE(titleLabel()->text(), title);
    QCOMPARE(button(0)->toolTip(), tips.at(0));
    QCOMPARE(button(1)->toolTip(), tips.at(1));
    QVERIFY(button(0)->isChecked());
    QVERIFY(!button(1)->isChecked());
    QCOMPARE(m_panel->findChild<QStackedWidget*>()->currentWidget(), m_panel->findChild<RdThumbnailPage*>());
    QCOMPARE(m_panel->width(), 240);
    QVERIFY(!m_panel->isCollect());
}

void TestRdLeftToolWidget::layout()
{
    auto* title = m_panel->findChild<RdLeftTitleWidget*>();
    QCOMPARE(m_panel->findChild<RdLeftToolBar*>()->geometry(), QRect(0, 0, 36, 600));
    QCOMPARE(button(0)->geometry(), QRect(0, 0, 36, 40));
    QCOMPARE(button(1)->geometry(), QRect(0, 40, 36, 40));
    // The widths add up to the panel: 36 for the tool bar, 202 for the title and pages, 2 for the
    // drag edge, 240 in all.
    QCOMPARE(title->geometry(), QRect(36, 0, 202, 40));
    QCOMPARE(titleLabel()->geometry(), QRect(20, 2, 100, 38));
    // The button ends 10 pixels before the title's right end, 181 + 11 = 192 of 202, and is
    // centred in the 40-pixel height.
    QCOMPARE(title->findChild<QPushButton*>()->geometry(), QRect(181, 10, 11, 20));
    // The pages start 10 pixels below the 40-pixel title and fill the rest, 600 - 50 = 550.
    QCOMPARE(m_panel->findChild<QStackedWidget*>()->geometry(), QRect(36, 50, 202, 550));
    QCOMPARE(m_panel->findChild<RdSignaturePage*>()->size(), QSize(202, 550));
    QCOMPARE(m_panel->findChild<RdDragWidget*>()->geometry(), QRect(238, 0, 2, 600));
    const QImage shot = m_panel->grab().toImage();
    // Column 239 belongs to the drag edge. The next point, (237, 45), is in the gap between title
    // and pages and shows the panel's own background.
    QCOMPARE(shot.pixelColor(239, 300), QColor(200, 200, 200));
    QCOMPARE(shot.pixelColor(237, 45), QColor(Qt::white));
}

void TestRdLeftToolWidget::toolBarPresses_data()
{
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<bool>>("collected");
    // Pressing the checked button emits nothing. Pressing the other one emits sigCollected(false)
    // although the panel was open already.
    QTest::newRow("the checked button") << 0 << 0 << "缩略图" << QList<bool>();
    QTest::newRow("the other button") << 1 << 1 << "签名" << QList<bool>{false};
}

void TestRdLeftToolWidget::toolBarPresses()
{
    QFETCH(int, pressed);
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QList<bool>, collected);
    QSignalSpy spy(m_panel, &RdLeftToolWidget::sigCollected);

    QTest::mouseClick(button(pressed), Qt::LeftButton);

    QList<bool> emitted;
    for (const QList<QVariant>& arguments : spy)
        emitted.append(arguments.at(0).toBool());
    QCOMPARE(emitted, collected);
    QCOMPARE(m_panel->findChild<QStackedWidget*>()->currentIndex(), page);
    QCOMPARE(titleLabel()->text(), title);
    QCOMPARE(button(pressed)->isChecked(), true);
    // The tool bar has two buttons, so 1 - pressed is the other one.
    QCOMPARE(button(1 - pressed)->isChecked(), false);
}

void TestRdLeftToolWidget::collapseAndReopen_data()
{
    QTest::addColumn<QString>("collapse");
    QTest::addColumn<QString>("reopen");
    QTest::addColumn<int>("setWidth");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("checked"); // -1: none
    // A setWidth of 0 leaves the panel's initial width alone, and reopening must then give 240.
    QTest::newRow("title button, thumbnails") << "title" << "button 0" << 0 << 0 << 0;
    QTest::newRow("title button, signatures at a set width") << "title" << "button 1" << 300 << 1 << 1;
    QTest::newRow("call, signatures") << "call" << "button 1" << 0 << 1 << 1;
    // showSignatureWidget() opens the signature page without checking a button, hence the -1.
    QTest::newRow("call, signature list shown") << "call" << "showSignatureWidget" << 180 << 1 << -1;
}

void TestRdLeftToolWidget::collapseAndReopen()
{
    QFETCH(QString, collapse);
    QFETCH(QString, reopen);
    QFETCH(int, setWidth);
    QFETCH(int, page);
    QFETCH(int, checked);
    if (setWidth)
        m_panel->setCurWidth(setWidth);
    // Created after setCurWidth, so what is counted below comes from collapsing and reopening.
    QSignalSpy collected(m_panel, &RdLeftToolWidget::sigCollected);

    if (collapse == "title")
        QTest::mouseClick(m_panel->findChild<RdLeftTitleWidget*>()->findChild<QPushButton*>(), Qt::LeftButton);
    else
        m_panel->onCollected(false);
    // What stays visible is the 36-pixel tool bar and the 2-pixel drag edge.
    QCOMPARE(m_panel->width(), 38);
    QVERIFY(m_panel->isCollect());
    QVERIFY(!button(0)->isChecked() && !button(1)->isChecked());
    QVERIFY(titleLabel()->isHidden());
    QCOMPARE(collected.count(), 1);
    // The signal carries true for a collapsed panel, the reverse of the argument in
    // onCollected(false) above. takeFirst also empties the spy, so the next count covers the
    // reopening alone.
    QCOMPARE(collected.takeFirst().at(0).toBool(), true);

    // For a button, the last character of the row's text is its index: "button 1" presses button
    // 1.
    if (reopen == "showSignatureWidget")
        m_panel->showSignatureWidget();
    else
        QTest::mouseClick(button(reopen.back().digitValue()), Qt::LeftButton);
    QCOMPARE(m_panel->width(), setWidth ? setWidth : 240);
    QVERIFY(!m_panel->isCollect());
    QVERIFY(!titleLabel()->isHidden());
    QCOMPARE(m_panel->findChild<QStackedWidget*>()->currentIndex(), page);
    QCOMPARE(titleLabel()->text(), page ? QString("签名") : QString("缩略图"));
    // With checked at -1 this line and the next both expect an unchecked button.
    QCOMPARE(button(0)->isChecked(), checked == 0);
    QCOMPARE(button(1)->isChecked(), checked == 1);
    QCOMPARE(collected.count(), 1);
    QCOMPARE(collected.takeFirst().at(0).toBool(), false);
}

void TestRdLeftToolWidget::dragEdgeResizes()
{
    auto* edge = m_panel->findChild<RdDragWidget*>();

    // Entering the edge sets the resize state that DragHost reads at the press, so it must come
    // first.
    sendEvent(edge, QEvent::Enter);
    QVERIFY(m_panel->getResizeStatus());
    QCOMPARE(edge->cursor().shape(), Qt::SplitHCursor);

    sendMouse(edge, QEvent::MouseButtonPress, QPoint(239, 100), Qt::LeftButton);
    // The press went to the edge, yet the host counted it: the edge passes mouse events on to its
    // parent.
    QCOMPARE(m_host->presses, 1);
    sendMouse(edge, QEvent::MouseMove, QPoint(270, 100), Qt::LeftButton);
    sendMouse(edge, QEvent::MouseMove, QPoint(300, 100), Qt::LeftButton);
    sendMouse(edge, QEvent::MouseButtonRelease, QPoint(300, 100), Qt::NoButton);
    QCOMPARE(m_panel->width(), 300);
    // The edge follows the right side of the panel: 300 - 2 = 298.
    QCOMPARE(edge->geometry(), QRect(298, 0, 2, 600));
    QVERIFY(!m_panel->getResizeStatus());

    sendEvent(edge, QEvent::Leave);
    QVERIFY(!edge->getEnterStatus());
    QCOMPARE(edge->cursor().shape(), Qt::ArrowCursor);

    // The drag also stored 300 through setCurWidth, so the panel comes back at that width and not
    // at the initial 240.
    m_panel->onCollected(true);
    m_panel->showSignatureWidget();
    QCOMPARE(m_panel->width(), 300);
}

void TestRdLeftToolWidget::checkedButton_data()
{
    QTest::addColumn<CheckBtnType>("type");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QList<bool>>("emitted");
    // CheckOnly can only be switched on by a click and is silent when already on; CheckToggle
    // flips and emits the new state each way.
    QTest::newRow("check only, unchecked") << CheckOnly << false << true << QList<bool>{true};
    QTest::newRow("check only, checked") << CheckOnly << true << true << QList<bool>();
    QTest::newRow("toggle, unchecked") << CheckToggle << false << true << QList<bool>{true};
    QTest::newRow("toggle, checked") << CheckToggle << true << false << QList<bool>{false};
}

void TestRdLeftToolWidget::checkedButton()
{
    QFETCH(CheckBtnType, type);
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(QList<bool>, emitted);
    const QColor checkedColor(59, 183, 119);
    QtCheckedBtn button;
    button.resize(36, 40);
    button.setBtnType(type);
    button.setCheckedBgColor(checkedColor);
    // The spy is in place before setChecked(before), so the empty list expected for the checked
    // CheckOnly row also proves that setting the state from code emits nothing.
    QSignalSpy spy(&button, &QtCheckedBtn::sigChecked);
    button.setChecked(before);

    QTest::mouseClick(&button, Qt::LeftButton);

    QList<bool> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).toBool());
    QCOMPARE(values, emitted);
    QCOMPARE(button.isChecked(), after);
    // Checked, the button is coloured and opens to the right.
    const QImage shot = button.grab().toImage();
    const QColor fill = after ? checkedColor : QColor(Qt::white);
    QCOMPARE(shot.pixelColor(2, 20), fill);
    // Column 35 is the last of 36. It has the fill colour when the button is checked and a
    // different colour, the closing border, when it is not.
    QCOMPARE(shot.pixelColor(35, 20) == fill, after);
}

void TestRdLeftToolWidget::entries()
{
    // The rows below fill these fields by position, so a change of order here must be made there
    // as well.
    struct Entry
    {
        QByteArray signer;
        bool certified;
        bool changed;
        int certStatus;
        bool timestamp;
        // Page and index count from 0 while the text counts from 1: page 4 with index 1 reads S2
        // on page 5.
        int page;
        int index;
        QStringList texts; // check time left out
        QString icon;
        // A non-empty problem makes the entry invalid, with the error icon and the reason in the
        // status line, even when the other fields describe a valid signature.
        QString problem;
    };
    const QList<Entry> entries{
        {"张三", false, false, 0, true, 0, 0,
         {"由张三签名", "有效的已验证文档", "签名的详细信息", "域：S1位于第1页", "文档自验证后未被更改",
          "签名者的身份有效", "签名包含受信任的时间戳", "证书详细信息"},
         "signature_16.png", QString()},
        {"李四", true, false, 0, false, 4, 1,
         {"由 李四 验证", "有效的已验证文档", "签名的详细信息", "域：S2位于第5页", "文档自验证后未被更改",
          "签名者的身份有效", "签名时间来着签名者本地计算机上的时钟", "证书详细信息"},
         "certify_16.png", QString()},
        {"王五", false, true, 20, false, 0, 2,
         {"由王五签名", "签名无效", "签名的详细信息", "域：S3位于第1页", "文档签名后已被更改",
          "签名者的身份尚未被验证", "签名时间来着签名者本地计算机上的时钟", "证书详细信息"},
         "signerror_16.png", QString()},
        {"赵六", false, false, 0, false, 0, 3,
         {"由赵六签名", "签名无效：签名格式不支持，无法验证", "签名的详细信息", "域：S4位于第1页",
          "文档自验证后未被更改", "签名者的身份有效", "签名时间来着签名者本地计算机上的时钟", "证书详细信息"},
         "signerror_16.png", "签名格式不支持，无法验证"},
    };
    // The panel shows whole seconds, so a check at 10:00:00.700 reads back as 10:00:00.000. The
    // second taken off keeps that from looking earlier than the start.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    // Ownership stays here; the panel is handed plain pointers.
    std::vector<std::unique_ptr<CT_SealData>> records;
    for (const Entry& entry : entries) {
        records.push_back(sealRecord(base64Certificate(entry.signer)));
        records.back()->certifyMode = entry.certified;
        records.back()->docChanged = entry.changed;
        records.back()->certStatus = entry.certStatus;
        records.back()->hasTimestamp = entry.timestamp;
        records.back()->problem = entry.problem;
        m_panel->addSignatureItem(records.back().get(), entry.page, entry.index);
    }
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(tree()->topLevelItemCount(), entries.size());
    const QRegularExpression checkLine("^上一次检查时间：(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)$");
    for (int i = 0; i < entries.size(); ++i) {
        QStringList texts = entryTexts(tree()->topLevelItem(i));
        // Taking the check time out leaves the eight texts that the row lists.
        const QRegularExpressionMatch match = checkLine.match(texts.takeAt(3));
        QVERIFY(match.hasMatch());
        const QDateTime checked = QDateTime::fromString(match.captured(1), "yyyy-MM-dd hh-mm-ss");
        QVERIFY(checked >= before && checked <= after);
        QCOMPARE(texts, entries.at(i).texts);
        QCOMPARE(iconImage(tree()->topLevelItem(i)->icon(0)), iconImage(QIcon(kIcons + entries.at(i).icon)));
    }
}

void TestRdLeftToolWidget::signerName_data()
{
    QTest::addColumn<QByteArray>("certificate");
    QTest::addColumn<QString>("signerLine");
    // Its certificate closes the chains below, so a panel that read the last certificate instead
    // of the first would show this name.
    const TestTlsCa ca("根证书");
    QTest::newRow("OFD: Base64 DER") << base64Certificate("张三") << "由张三签名";
    // As the seal engine writes it: the PKCS#12's certificates as PEM, signer first.
    QTest::newRow("OFD: Base64 PEM chain") << (ca.issueServer().certificatePem + ca.certificatePem()).toBase64()
                                           << "由127.0.0.1签名";
    QTest::newRow("PDF: PEM chain, signer first") << ca.issueServer().certificatePem + ca.certificatePem()
                                                  << "由127.0.0.1签名";
    // Without a usable certificate the entry is still added, with nothing where the name would be.
    QTest::newRow("no certificate") << QByteArray() << "由签名";
    QTest::newRow("not a certificate") << QByteArray("bm90IGEgY2VydGlmaWNhdGU=") << "由签名";
    // The PEM markers are present, but what they enclose is not a certificate.
    QTest::newRow("broken PEM") << QByteArray("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")
                                << "由签名";
}

void TestRdLeftToolWidget::signerName()
{
    QFETCH(QByteArray, certificate);
    QFETCH(QString, signerLine);
    const std::unique_ptr<CT_SealData> record = sealRecord(certificate);

    m_panel->addSignatureItem(record.get(), 0, 0);

    QCOMPARE(tree()->topLevelItem(0)->text(0), signerLine);
}

void TestRdLeftToolWidget::badge_data()
{
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<QString>("icon");
    QTest::newRow("no entry") << QByteArray() << "icon_signature_normal.png";
    QTest::newRow("valid") << QByteArray("v") << "signature_16.png";
    QTest::newRow("certified") << QByteArray("cc") << "certify_16.png";
    // Among valid entries the last one added decides the badge: "cv" shows the signature icon and
    // "vc" the certified one. An entry with an error outranks them wherever it stands, as the last
    // two rows show.
    QTest::newRow("certified, then valid") << QByteArray("cv") << "signature_16.png";
    QTest::newRow("valid, then certified") << QByteArray("vc") << "certify_16.png";
    QTest::newRow("changed, then valid ones") << QByteArray("xvc") << "signerror_16.png";
    QTest::newRow("untrusted between valid ones") << QByteArray("vuc") << "signerror_16.png";
}

void TestRdLeftToolWidget::badge()
{
    QFETCH(QByteArray, kinds);
    QFETCH(QString, icon);
    for (char kind : kinds) {
        // The record is destroyed at the end of each pass while the panel lives on, so the badge
        // is compared after its records are gone.
        const std::unique_ptr<CT_SealData> record = recordOfKind(kind);
        m_panel->addSignatureItem(record.get(), 0, 0);
    }

    QImage expected(kIcons + icon);
    // The tool bar's own pictures are scaled to 20 by 20, the badges are used at their own size.
    // The expected image has to be prepared the same way to match pixel for pixel.
    if (kinds.isEmpty())
        expected = expected.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QtCheckedBtn* signatureButton = button(1);
    QCOMPARE(shotOf(signatureButton), buttonWithIcon(signatureButton, expected));
    // Checking the button does not bring the tool bar's own picture back.
    QTest::mouseClick(signatureButton, Qt::LeftButton);
    // With entries the badge stays the same in both states; without them the checked button
    // switches to its pressed picture.
    QCOMPARE(shotOf(signatureButton), buttonWithIcon(signatureButton, kinds.isEmpty()
        ? QImage(kIcons + "icon_signature_press.png").scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : expected));
}

void TestRdLeftToolWidget::nullRecordAddsNothing()
{
    m_panel->addSignatureItem(nullptr, 0, 0);
    const std::unique_ptr<CT_SealData> record = recordOfKind('v');
    m_panel->addSignatureItem(record.get(), 0, 0);

    QCOMPARE(tree()->topLevelItemCount(), 1);
    // The valid record is the only entry, and its text follows the index passed in, not the number
    // of calls.
    QCOMPARE(tree()->topLevelItem(0)->child(3)->text(0), QString("域：S1位于第1页"));
}

void TestRdLeftToolWidget::requestsPassThrough()
{
    for (int i = 0; i < 3; ++i)
        m_panel->addThumbailItem(QImage());
    const std::unique_ptr<CT_SealData> record = recordOfKind('v');
    m_panel->addSignatureItem(record.get(), 4, 2);
    // The document tab connects by name.
    QSignalSpy thumbnail(m_panel, SIGNAL(sigThumbnailChange(int)));
    QSignalSpy request(m_panel, SIGNAL(sigItemClicked(SignaTriggerType, int, int)));
    QVERIFY(thumbnail.isValid() && request.isValid());

    const QList<RdThumbnailItem*> thumbnails = byPosition<RdThumbnailItem>(m_panel->findChild<RdThumbnailPage*>());
    // The third thumbnail from the top reports index 2, so the signal counts from 0.
    QTest::mouseClick(thumbnails.at(2), Qt::LeftButton);
    QCOMPARE(thumbnail.count(), 1);
    QCOMPARE(thumbnail.at(0).at(0).toInt(), 2);
    m_panel->setThumbCheck(1);
    // Checking one thumbnail from code also unchecks the one that was clicked.
    QVERIFY(thumbnails.at(1)->isChecked() && !thumbnails.at(2)->isChecked());

    m_panel->showSignatureWidget();
    QTreeWidgetItem* area = tree()->topLevelItem(0)->child(3);
    // An item under a collapsed parent has no visible rectangle, so there would be nothing to
    // click.
    tree()->expandAll();
    const QPoint at = tree()->visualItemRect(area).center();
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
    // Press and release together make one request, not one each.
    QCOMPARE(request.count(), 1);
    QCOMPARE(request.at(0).at(0).value<SignaTriggerType>(), SkipToSignatureField);
    // Page 4 and index 2 come back exactly as addSignatureItem received them.
    QCOMPARE(request.at(0).at(1).toInt(), 4);
    QCOMPARE(request.at(0).at(2).toInt(), 2);
}

QTEST_MAIN(TestRdLeftToolWidget)
#include "tst_rdlefttoolwidget.moc"
