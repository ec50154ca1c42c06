/*
 * Drives a panel with a certificate row and a seal row through its setters, getters, signals and
 * child widgets. A replaceable open function takes the place of the file dialog: answerWith()
 * installs a lambda that records the request in m_calls and returns a fixed path, and a click on a
 * row's button runs it. The tests then compare the recorded request, the signal spies, the text in
 * the row and the getters. Qt Test calls cleanup() after every test function and data row, so
 * neither the installed answer nor the recorded calls reach the next one.
 */
#include "rdaddsignature.h"
#include "rdfilechooser.h"
#include "rdselectitem.h"
#include "rdsignaturewidget.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// What the file chooser was asked, and what it answers.
struct ChooserCall
{
    // The field order must match the braced list in answerWith(), which fills this struct as an
    // aggregate.
    QWidget* parent = nullptr;
    QString caption;
    QString dir;
    QString filter;
};
}

class TestRdAddSignature : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void header();
    void layout();
    void preset_data();
    void preset();
    void choose_data();
    void choose();
    void presetKeepsChosenPath();

private:
    void answerWith(const QString& file);
    static RdSelectItem* chooser(const RdAddSignature& panel, bool cert);
    static QString shownPath(const RdSelectItem* row);

    QList<ChooserCall> m_calls;
};

void TestRdAddSignature::cleanup()
{
    // Drops the lambda from answerWith(), which holds a pointer to this test object.
    RdFileChooser::setOpenFunction(RdFileChooser::OpenFunction());
    m_calls.clear();
}

void TestRdAddSignature::answerWith(const QString& file)
{
    // The answer is captured by value because the lambda runs later, on the click, when the
    // reference parameter may be gone.
    RdFileChooser::setOpenFunction(
        [this, file](QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
            m_calls.append({parent, caption, dir, filter});
            return file;
        });
}

RdSelectItem* TestRdAddSignature::chooser(const RdAddSignature& panel, bool cert)
{
    // The rows are told apart by position alone, certificate first and seal second. Any count
    // other than two gives null, so another RdSelectItem in the panel would need a new lookup
    // here.
    const QList<RdSelectItem*> rows = panel.findChildren<RdSelectItem*>();
    return rows.size() == 2 ? rows.at(cert ? 0 : 1) : nullptr;
}

QString TestRdAddSignature::shownPath(const RdSelectItem* row)
{
    return row->findChild<QLineEdit*>()->text();
}

void TestRdAddSignature::header()
{
    RdAddSignature panel;
    panel.resize(260, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.findChild<QWidget*>(QStringLiteral("topFrame")));
    QRadioButton* sign = nullptr;
    QRadioButton* verify = nullptr;
    // The conditional picks which pointer to assign: the exact label "Signature" goes to sign,
    // anything else to verify. The label of verify is therefore compared separately.
    for (QRadioButton* b : panel.findChildren<QRadioButton*>())
        (b->text() == QLatin1String("Signature") ? sign : verify) = b;
    QVERIFY(sign && verify);
    QCOMPARE(verify->text(), QStringLiteral("Signature Verify"));
    QVERIFY(sign->isChecked());
    QVERIFY(!verify->isEnabled());
    // The disabled button has to ignore the click, so the selection stays where it was.
    QTest::mouseClick(verify, Qt::LeftButton);
    QVERIFY(!verify->isChecked());
    QVERIFY(sign->isChecked());
    QCOMPARE(verify->x(), sign->x() + sign->width() + 10);
    for (QLineEdit* field : panel.findChildren<QLineEdit*>())
        QVERIFY(field->isReadOnly());
}

void TestRdAddSignature::layout()
{
    RdAddSignature panel;
    panel.resize(260, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto* page = panel.findChild<RdSignatureWidget*>();
    QCOMPARE(page->geometry(), QRect(0, 0, 260, 560));
    QCOMPARE(chooser(panel, true)->geometry(), QRect(20, 47, 220, 30));
    QCOMPARE(chooser(panel, false)->geometry(), QRect(20, 117, 220, 30));
    const RdSelectItem* row = chooser(panel, true);
    // The field covers x 0 to 189 and the button starts at 189, so they share one pixel column.
    QCOMPARE(row->findChild<QPushButton*>()->geometry(), QRect(189, 0, 30, 30));
    QCOMPARE(row->findChild<QLineEdit*>()->geometry(), QRect(0, 0, 190, 30));
}

void TestRdAddSignature::preset_data()
{
    QTest::addColumn<bool>("cert");
    QTest::addColumn<QString>("path");
    QTest::newRow("empty certificate") << true << QString();
    QTest::newRow("certificate") << true << QStringLiteral("/opt/fennick/SM2.pfx");
    QTest::newRow("empty seal") << false << QString();
    QTest::newRow("seal") << false << QStringLiteral("/opt/fennick/Seal.esl");
}

void TestRdAddSignature::preset()
{
    QFETCH(bool, cert);
    QFETCH(QString, path);
    RdAddSignature panel;
    QSignalSpy certSpy(&panel, &RdAddSignature::signals_setCertPath_RdSW);
    QSignalSpy sealSpy(&panel, &RdAddSignature::signals_setStampPath_RdSW);
    if (cert)
        panel.setCerPath(path);
    else
        panel.setSealPath(path);

    // Both signals are watched, so that a path sent through the wrong one is noticed as well.
    QSignalSpy& spy = cert ? certSpy : sealSpy;
    QCOMPARE(spy.count(), path.isEmpty() ? 0 : 1);
    if (!path.isEmpty())
        QCOMPARE(spy.first().first().toString(), path);
    QCOMPARE((cert ? sealSpy : certSpy).count(), 0);
    QCOMPARE(shownPath(chooser(panel, cert)), path);
    QCOMPARE(shownPath(chooser(panel, !cert)), QString());
    // The getters report only what was picked through the chooser; a preset path shows in the row
    // but leaves them empty.
    QVERIFY(panel.getCerPath().isEmpty());
    QVERIFY(panel.getSealPath().isEmpty());
}

void TestRdAddSignature::choose_data()
{
    QTest::addColumn<bool>("cert");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("filter");
    const QString certFilter = QStringLiteral("Cert Files(*.cer *.pfx *.pem)");
    const QString sealFilter = QStringLiteral("Seal/Pic Files(*.esl *.png)");
    QTest::newRow("certificate chosen") << true << QStringLiteral("/home/u/my.pfx") << certFilter;
    // An empty answer stands for a cancelled dialog: it is still asked once, but no signal
    // follows.
    QTest::newRow("certificate cancelled") << true << QString() << certFilter;
    QTest::newRow("seal chosen") << false << QStringLiteral("/home/u/seal.png") << sealFilter;
    QTest::newRow("seal cancelled") << false << QString() << sealFilter;
}

void TestRdAddSignature::choose()
{
    QFETCH(bool, cert);
    QFETCH(QString, answer);
    QFETCH(QString, filter);
    RdAddSignature panel;
    QSignalSpy certSpy(&panel, &RdAddSignature::signals_setCertPath_RdSW);
    QSignalSpy sealSpy(&panel, &RdAddSignature::signals_setStampPath_RdSW);
    answerWith(answer);
    RdSelectItem* row = chooser(panel, cert);
    row->findChild<QPushButton*>()->click();

    // Checked first, because QCOMPARE leaves the function on failure and first() needs a non-empty
    // list.
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_calls.first().parent, panel.findChild<RdSignatureWidget*>());
    QCOMPARE(m_calls.first().caption, QStringLiteral("打开文件"));
    QCOMPARE(m_calls.first().dir, QDir::homePath());
    QCOMPARE(m_calls.first().filter, filter);

    QSignalSpy& spy = cert ? certSpy : sealSpy;
    QCOMPARE(spy.count(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(spy.first().first().toString(), answer);
    QCOMPARE((cert ? sealSpy : certSpy).count(), 0);
    QCOMPARE(shownPath(row), answer);
    QCOMPARE(cert ? panel.getCerPath() : panel.getSealPath(), answer);
    QVERIFY((cert ? panel.getSealPath() : panel.getCerPath()).isEmpty());
}

// The text shown and the path chosen are separate state: a later preset replaces the first and
// leaves the second.
void TestRdAddSignature::presetKeepsChosenPath()
{
    RdAddSignature panel;
    QSignalSpy certSpy(&panel, &RdAddSignature::signals_setCertPath_RdSW);
    answerWith(QStringLiteral("/home/u/my.pfx"));
    chooser(panel, true)->findChild<QPushButton*>()->click();
    panel.setCerPath(QStringLiteral("/opt/fennick/SM2.pfx"));
    QCOMPARE(shownPath(chooser(panel, true)), QStringLiteral("/opt/fennick/SM2.pfx"));
    QCOMPARE(panel.getCerPath(), QStringLiteral("/home/u/my.pfx"));

    answerWith(QString());
    chooser(panel, true)->findChild<QPushButton*>()->click();
    // One signal from the choice and one from the preset; the cancelled dialog adds none and
    // resets neither path.
    QCOMPARE(certSpy.count(), 2);
    QCOMPARE(shownPath(chooser(panel, true)), QStringLiteral("/opt/fennick/SM2.pfx"));
    QCOMPARE(panel.getCerPath(), QStringLiteral("/home/u/my.pfx"));
}

QTEST_MAIN(TestRdAddSignature)
#include "tst_rdaddsignature.moc"
