/*
 * Checks that DocInfoDialog edits a CT_DocInfo in place: init shows the record, and changes in the
 * line edits go straight into it, so Cancel takes nothing back. Widgets are found by object name,
 * which ties these tests to the names in the form. Further tests cover lifetimes: the dialog
 * points at a record it does not own and must let go of it on closing, and the shared instance can
 * be dropped, deleted and made again.
 */
#include "docinfodialog.h"

#include "CT_DocInfo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
// The caller owns the result and must keep it alive for as long as an open dialog has it from
// init.
std::unique_ptr<CT_DocInfo> record()
{
    return std::make_unique<CT_DocInfo>("0123456789abcdef0123456789abcdef", "标题", "作者", "主题", "摘要",
                                        "2024-01-02", "2024-03-04", "合同", "Doc_0/cover.png", "Fennick", "1.0",
                                        nullptr);
}

QString labelText(const QDialog& dialog, const char* name)
{
    // findChild gives null for an unknown name and the result is used at once, so the name must
    // exist in the form.
    return dialog.findChild<QLabel*>(name)->text();
}

QLineEdit* lineEdit(const QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(name);
}

// The text fields that each line edit writes.
struct EditedField
{
    const char* edit;
    // A pointer to member, so one table serves for reading any of these fields with
    // (*info).*field.
    QString CT_DocInfo::*field;
};

const EditedField kEditedFields[] = {
    {"title", &CT_DocInfo::Title},
    {"author", &CT_DocInfo::Author},
    {"subject", &CT_DocInfo::Subject},
    {"abstract_2", &CT_DocInfo::Abstract},
    {"fileType", &CT_DocInfo::DocUsage},
};
}

class TestDocInfoDialog : public QObject
{
    Q_OBJECT
private slots:
    void fillsFromRecord();
    void typingWritesEveryKeystroke_data();
    void typingWritesEveryKeystroke();
    void coverIsNormalised();
    void newIdentifier();
    void unsetOrClosedDialogTouchesNothing();
    void recordTextsStayPlain();
    void instanceCanBeReplaced();
};

void TestDocInfoDialog::fillsFromRecord()
{
    auto info = record();
    // Planted before init so that the check at the end can tell a rebuilt cover from an untouched
    // one.
    info->Cover.relativePath = "cover.png";
    DocInfoDialog dialog;
    dialog.init(info.get());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("文档信息"));
    QCOMPARE(labelText(dialog, "docId"), info->DocID);
    QCOMPARE(labelText(dialog, "creationDate"), QStringLiteral("2024-01-02"));
    QCOMPARE(labelText(dialog, "modDate"), QStringLiteral("2024-03-04"));
    QCOMPARE(labelText(dialog, "createApp"), QStringLiteral("Fennick"));
    QCOMPARE(labelText(dialog, "creatorVersion"), QStringLiteral("1.0"));
    QCOMPARE(labelText(dialog, "fileName"), QString());
    for (const EditedField& row : kEditedFields)
        QCOMPARE(lineEdit(dialog, row.edit)->text(), (*info).*row.field);
    QCOMPARE(lineEdit(dialog, "fileCover")->text(), QStringLiteral("Doc_0/cover.png"));
    QCOMPARE(lineEdit(dialog, "keyWords")->text(), QString());
    // Filling writes the cover back through its slot, which builds it anew.
    QCOMPARE(info->Cover.relativePath, QString());
    QCOMPARE(info->Cover.absolutePath, QStringLiteral("Doc_0/cover.png"));
}

void TestDocInfoDialog::typingWritesEveryKeystroke_data()
{
    QTest::addColumn<int>("row");
    // The column holds an index into kEditedFields, a plain int that needs no metatype of its own;
    // the widget's name labels the row.
    for (int i = 0; i < int(std::size(kEditedFields)); ++i)
        QTest::newRow(kEditedFields[i].edit) << i;
}

void TestDocInfoDialog::typingWritesEveryKeystroke()
{
    QFETCH(int, row);
    const EditedField& edited = kEditedFields[row];
    auto info = record();
    DocInfoDialog dialog;
    dialog.init(info.get());
    dialog.show();
    QLineEdit* edit = lineEdit(dialog, edited.edit);
    // Clearing involves no key press, yet it must reach the record too.
    edit->clear();
    QCOMPARE((*info).*edited.field, QString());
    const QString typed = QStringLiteral("abc");
    for (int i = 0; i < typed.size(); ++i) {
        // Comparing after each key proves that the write does not wait for Return or a change of
        // focus: after the second key the field must already hold "ab".
        QTest::keyClicks(edit, typed.mid(i, 1));
        QCOMPARE((*info).*edited.field, typed.left(i + 1));
    }
    // Cancel closes the dialog but rolls nothing back, so the field still holds "abc" afterwards.
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE((*info).*edited.field, typed);
}

void TestDocInfoDialog::coverIsNormalised()
{
    auto info = record();
    DocInfoDialog dialog;
    dialog.init(info.get());
    QLineEdit* cover = lineEdit(dialog, "fileCover");
    cover->clear();
    // The typed text is C:\doc\cover.png with single backslashes. The path is stored with forward
    // slashes as the absolute path, while the title is "Cover" and the relative path stays empty.
    QTest::keyClicks(cover, "C:\\doc\\cover.png");
    QCOMPARE(info->Cover.title, QStringLiteral("Cover"));
    QCOMPARE(info->Cover.absolutePath, QStringLiteral("C:/doc/cover.png"));
    QCOMPARE(info->Cover.relativePath, QString());
}

void TestDocInfoDialog::newIdentifier()
{
    auto info = record();
    DocInfoDialog dialog;
    dialog.init(info.get());
    dialog.show();
    auto* change = dialog.findChild<QPushButton*>("btn_uuid");
    QCOMPARE(change->text(), QStringLiteral("更改"));
    QStringList seen;
    // Two clicks show that each makes a new identifier: 32 lowercase hex digits without dashes or
    // braces, with the label following the record.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(change, Qt::LeftButton);
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(info->DocID).hasMatch());
        QCOMPARE(labelText(dialog, "docId"), info->DocID);
        seen << info->DocID;
    }
    QVERIFY(seen.at(0) != seen.at(1));
    QVERIFY(seen.at(0) != QStringLiteral("0123456789abcdef0123456789abcdef"));
}

// Before init, and after the dialog closed, its record may not exist: nothing may reach it.
void TestDocInfoDialog::unsetOrClosedDialogTouchesNothing()
{
    DocInfoDialog dialog;
    dialog.show();
    // With no record set, typing and asking for a new identifier must do nothing, so the label
    // stays empty.
    QTest::keyClicks(lineEdit(dialog, "title"), "x");
    QTest::keyClicks(lineEdit(dialog, "fileCover"), "x");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btn_uuid"), Qt::LeftButton);
    QCOMPARE(labelText(dialog, "docId"), QString());

    auto info = record();
    dialog.init(info.get());
    // The order matters: accept has to make the dialog forget the record before reset frees it. A
    // pointer kept beyond that would send the later "y" and the new identifier into freed memory.
    dialog.accept();
    info.reset(); // freed by its owner once the dialog closed
    dialog.show();
    QTest::keyClicks(lineEdit(dialog, "title"), "y");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btn_uuid"), Qt::LeftButton);
}

void TestDocInfoDialog::recordTextsStayPlain()
{
    auto info = record();
    // A label left on automatic text format would take this for markup and show one bold character
    // without the tags.
    info->Creator = "<b>粗</b>";
    DocInfoDialog dialog;
    dialog.init(info.get());
    for (const char* name : {"fileName", "docId", "creationDate", "modDate", "createApp", "creatorVersion"})
        QCOMPARE(dialog.findChild<QLabel*>(name)->textFormat(), Qt::PlainText);
    auto* creator = dialog.findChild<QLabel*>("createApp");
    QCOMPARE(creator->text(), QStringLiteral("<b>粗</b>"));
    // Shown with its brackets, the text is wider than the one character markup would leave.
    QVERIFY(creator->sizeHint().width() > creator->fontMetrics().horizontalAdvance("<b>"));
}

void TestDocInfoDialog::instanceCanBeReplaced()
{
    DocInfoDialog* first = DocInfoDialog::getInstance();
    QCOMPARE(DocInfoDialog::getInstance(), first);
    // This only ends first's role as the instance; the object lives on until the delete below.
    // Since both dialogs then exist at once, their addresses must differ and the comparison is
    // meaningful.
    DocInfoDialog::DestoryInstance();
    DocInfoDialog* second = DocInfoDialog::getInstance();
    QVERIFY(second != first);
    delete first; // not the instance any more: the second stays
    QCOMPARE(DocInfoDialog::getInstance(), second);

    auto info = record();
    second->init(info.get());
    lineEdit(*second, "author")->setText("新作者");
    QCOMPARE(info->Author, QStringLiteral("新作者"));
    // Deleting the current instance must make getInstance build a new one. The third is not
    // compared with second, as the allocator may reuse the address.
    delete second;
    DocInfoDialog* third = DocInfoDialog::getInstance();
    QVERIFY(third);
    // Deleted here while the QApplication that widgets need still exists.
    delete third;
}

QTEST_MAIN(TestDocInfoDialog)
#include "tst_docinfodialog.moc"
