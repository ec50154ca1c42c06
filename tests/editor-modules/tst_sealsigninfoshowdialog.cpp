/*
 * Checks the dialog that shows a seal's details, by calling its slot directly and reading the
 * child widgets back. Each test builds a record with seal(), passes its address to
 * slots_ShowSealInfo() and, where text matters, compares the plain text with what expectedText()
 * spells out. The _data functions supply rows to the test of the same name. Most tests use a
 * dialog of their own on the stack, while the last one works on the shared instance and deletes it
 * itself.
 */
#include "sealsigninfoshowdialog.h"

#include "CT_SealData.h"
#include "CT_SignedInfo.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
// The three fixed dates come back word for word in expectedText(), so the two functions must
// change together.
CT_SealData seal(const QString& maker, const QString& name, const QString& picture, const QString& signTime)
{
    return CT_SealData(name, 40, 40, picture, "2020-01-01", "2020-01-02", "2030-01-02", QByteArray(), QByteArray(),
                       maker, 0, 0, signTime, QString(), QByteArray());
}

// An empty time leaves the last label standing with nothing after it, which the rows without a
// time rely on.
QString expectedText(const QString& maker, const QString& name, const QString& time)
{
    return "印章有效，由 " + maker + " 制作\n印章名称：" + name
           + "\n印章制作日期：2020-01-01\n印章有效日期：2020-01-02至2030-01-02\n\n签章日期：" + time;
}

// The lookup goes by object name, so it depends on the name the form gives the field.
QTextEdit* text(const QDialog& dialog)
{
    return dialog.findChild<QTextEdit*>("textEdit");
}

QLabel* pictureLabel(const QDialog& dialog)
{
    return dialog.findChild<QLabel*>("label");
}
}

class TestSealSignInfoShowDialog : public QObject
{
    Q_OBJECT
private slots:
    void form();
    void showsRecord_data();
    void showsRecord();
    void nullRecordChangesNothing();
    void showsPicture_data();
    void showsPicture();
    void oneInstance();
};

// Fixes the state before any record arrives, when the picture label still holds its placeholder
// text.
void TestSealSignInfoShowDialog::form()
{
    SealSignInfoSHowDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("SealSignInfoSHowDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("电子签章信息"));
    QCOMPARE(dialog.size(), QSize(448, 355));
    QVERIFY(text(dialog)->isReadOnly());
    QCOMPARE(pictureLabel(dialog)->text(), QStringLiteral("TextLabel"));
}

void TestSealSignInfoShowDialog::showsRecord_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("signTime");
    QTest::addColumn<QString>("signedTime"); // null: no signed information
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownTime");
    // Both times are present and differ, which shows that the record's own signing time wins over
    // the signed information.
    QTest::newRow("full record") << "某公司" << "合同专用章" << "2021-05-06 07:08:09" << "2022-01-01T00:00:00"
                                 << "合同专用章" << "2021-05-06 07:08:09";
    // An empty name is replaced by the word kongkong.
    QTest::newRow("empty name") << "M" << "" << "T" << QString() << "kongkong" << "T";
    // A null signing time falls back to the signed information, with the T turned into a space:
    // 2021-03-04T05:06:07 is shown as 2021-03-04 05:06:07.
    QTest::newRow("time from signed information") << "M" << "N" << QString() << "2021-03-04T05:06:07" << "N"
                                                  << "2021-03-04 05:06:07";
    // An empty string is not a null one: it counts as a given time, so there is no fallback even
    // though the signed information has a time.
    QTest::newRow("empty time") << "M" << "N" << "" << "2021-03-04T05:06:07" << "N" << "";
    QTest::newRow("no time at all") << "M" << "N" << QString() << QString() << "N" << "";
    // The tags must come out as typed. If the field took them as rich text, toPlainText() would
    // lose them.
    QTest::newRow("markup in maker") << "<b>M</b>" << "<i>N</i>" << "T" << QString() << "<i>N</i>" << "T";
}

void TestSealSignInfoShowDialog::showsRecord()
{
    QFETCH(QString, maker);
    QFETCH(QString, name);
    QFETCH(QString, signTime);
    QFETCH(QString, signedTime);
    QFETCH(QString, shownName);
    QFETCH(QString, shownTime);
    CT_SealData record = seal(maker, name, QString(), signTime);
    // The test stays the owner; the record is handed just the plain pointer.
    std::unique_ptr<CT_SignedInfo> signedInfo;
    if (!signedTime.isNull()) {
        signedInfo = std::make_unique<CT_SignedInfo>("1.2.156.10197.1.501", signedTime);
        record.setSignedInfo(signedInfo.get());
    }
    SealSignInfoSHowDialog dialog;
    dialog.slots_ShowSealInfo(&record);
    QCOMPARE(text(dialog)->toPlainText(), expectedText(maker, shownName, shownTime));
    // Filling the dialog must not open it; showing it is left to the caller.
    QVERIFY(!dialog.isVisible());
    if (signedInfo)
        QCOMPARE(signedInfo->SignatureDateTime, signedTime); // the model keeps its own form
}

// A real record goes first, so that there is text which the null call could wrongly clear.
void TestSealSignInfoShowDialog::nullRecordChangesNothing()
{
    SealSignInfoSHowDialog dialog;
    CT_SealData record = seal("M", "N", QString(), "T");
    dialog.slots_ShowSealInfo(&record);
    dialog.slots_ShowSealInfo(nullptr);
    QCOMPARE(text(dialog)->toPlainText(), expectedText("M", "N", "T"));
}

void TestSealSignInfoShowDialog::showsPicture_data()
{
    QTest::addColumn<bool>("loads");
    QTest::newRow("picture") << true;
    QTest::newRow("missing picture") << false;
}

void TestSealSignInfoShowDialog::showsPicture()
{
    QFETCH(bool, loads);
    QTemporaryDir dir;
    // The file is written only in the row that loads, so in the other row this path leads to
    // nothing.
    const QString path = dir.filePath("seal.png");
    if (loads) {
        QImage image(30, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
    }
    SealSignInfoSHowDialog dialog;
    CT_SealData record = seal("M", "N", path, "T");
    dialog.slots_ShowSealInfo(&record);
    // A picture that cannot be loaded leaves a null pixmap, and the text below is still filled in.
    // One that loads keeps its own 30 by 20 pixels.
    const QPixmap shown = pictureLabel(dialog)->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.isNull(), !loads);
    if (loads)
        QCOMPARE(shown.size(), QSize(30, 20));
    QCOMPARE(text(dialog)->toPlainText(), expectedText("M", "N", "T"));
}

void TestSealSignInfoShowDialog::oneInstance()
{
    SealSignInfoSHowDialog* first = SealSignInfoSHowDialog::getInstance();
    QCOMPARE(SealSignInfoSHowDialog::getInstance(), first);
    QVERIFY(!first->parent());
    delete first;
    SealSignInfoSHowDialog* next = SealSignInfoSHowDialog::getInstance();
    // Comparing with the first pointer would prove nothing, since a new object may get the freed
    // address.
    QVERIFY(next);
    delete next;
}

QTEST_MAIN(TestSealSignInfoShowDialog)
#include "tst_sealsigninfoshowdialog.moc"
