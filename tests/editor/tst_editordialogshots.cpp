/*
 * Fills each property dialog from sample content, shows it and saves a picture of it, provided
 * that no glyph is missing. Each test puts its sample on a fresh page, hands it to the shared
 * dialog through init, and then calls shoot, or shootTabs for a dialog with tabs. The dialogs come
 * from getInstance and are hidden, not deleted, after a shot.
 */
#include "FormShot.h"
#include "PageInput.h"
#include "blocksizeandpossettingdialog.h"
#include "docblock.h"
#include "docimageblock.h"
#include "docpage.h"
#include "docpassage.h"
#include "doctable.h"
#include "doctextblock.h"
#include "fontsettingdialog.h"
#include "imagepropertiesdialog.h"
#include "pagedialog.h"
#include "paragraphformatdialog.h"
#include "tablesettingdialog.h"

#include <QPixmap>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QtTest>

#include <memory>

using namespace PageInput;

namespace {
// A frame carrying the content at that place of the page; the frame takes the content's geometry
// when it gets it, so the place comes after.
template <typename Content>
Content* placed(DocPage* page, Content* content, const QRectF& rect)
{
    DocBlock* frame = addFrame(page, rect, nullptr);
    frame->setWidget(content);
    frame->setPos(rect.x(), rect.y());
    frame->resize(rect.size());
    return content;
}
}

// Writes pictures of the six property dialogs, filled, for a human look, under
// <build>/tests/editor/shots/ (the page and table dialogs with both tabs).
class TestEditorDialogShots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void blockSizeAndPosition();
    void font();
    void page();
    void paragraph();
    void table();
    void image();

private:
    void shoot(QDialog* dialog, const QString& name);
    void shootTabs(QDialog* dialog, const QString& tabs, const QStringList& names);
    DocTextBlock* text();
    // Owns the page of the running test; init replaces it, which deletes the page of the test
    // before.
    std::unique_ptr<DocPage> sheet;
};

void TestEditorDialogShots::init()
{
    sheet.reset(new DocPage);
}

// The dialog must be on screen before it is examined, so the wait comes first. A missing glyph
// fails the test before a picture is written, and the message lists the glyphs under the picture's
// name.
void TestEditorDialogShots::shoot(QDialog* dialog, const QString& name)
{
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QStringList missing = FormShot::missingGlyphs(*dialog);
    QVERIFY2(missing.isEmpty(), qPrintable(name + ": " + missing.join(", ")));
    const QString path = FormShot::save(*dialog, name);
    QVERIFY(!path.isEmpty());
    qInfo("picture written to %s", qPrintable(path));
    dialog->hide();
}

// The order of the names is the order of the tabs: the name at index 0 goes to the first tab. The
// list must not be longer than the number of tabs.
void TestEditorDialogShots::shootTabs(QDialog* dialog, const QString& tabs, const QStringList& names)
{
    QTabWidget* widget = dialog->findChild<QTabWidget*>(tabs);
    QVERIFY(widget);
    for (int index = 0; index < names.size(); ++index) {
        widget->setCurrentIndex(index);
        shoot(dialog, names.at(index));
        // A failed QVERIFY in shoot leaves only shoot, so the loop has to ask for the failure
        // itself or it would go on to the next tab.
        if (QTest::currentTestFailed())
            return;
    }
}

// Gives a bold block of 10.5 points with all its text selected, for the dialogs that work on a
// selection.
DocTextBlock* TestEditorDialogShots::text()
{
    DocTextBlock* block = placed(sheet.get(), new DocTextBlock(nullptr), QRectF(38, 76, 300, 100));
    QTextCharFormat format;
    format.setFontPointSize(10.5);
    format.setFontWeight(75);
    QTextCursor cursor = block->textCursor();
    cursor.insertText(QStringLiteral("采购合同正文"), format);
    // Inserting leaves the cursor behind the sixth character. Moving to 0 with the anchor kept
    // selects all six, and since textCursor returns a copy, the selection reaches the block only
    // through setTextCursor.
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    block->setTextCursor(cursor);
    return block;
}

void TestEditorDialogShots::blockSizeAndPosition()
{
    DocBlock* frame = addFrame(sheet.get(), QRectF(38, 76, 378, 200), colourWidget(Qt::red));
    BlockSizeAndPosSettingDialog* dialog = BlockSizeAndPosSettingDialog::getInstance();
    dialog->init(frame);
    shoot(dialog, QStringLiteral("block-size-and-position"));
}

void TestEditorDialogShots::font()
{
    FontSettingDialog* dialog = FontSettingDialog::getInstance();
    dialog->init(text());
    shoot(dialog, QStringLiteral("font"));
}

void TestEditorDialogShots::page()
{
    DocPassage passage;
    for (int index = 0; index < 3; ++index)
        passage.appendNewPage(new DocPage(210, 297, 1.0));
    // Pages count from 0, so this is the middle one of three, with a neighbour on each side.
    DocPage* current = passage.getPage(1);
    // Width and height come before the offsets: a margin of 20 on every side of a 210 by 297 page
    // leaves 170 by 257.
    current->setWorkingArea(true, 170, 257, 20, 20);
    PageDialog* dialog = PageDialog::getInstance();
    // The size of 148 by 210 differs from the 210 by 297 of the pages, so the values for the
    // default page can be told from those of the current one.
    dialog->init(&passage, current, 148, 210, false, 148, 210, 0, 0);
    shootTabs(dialog, QStringLiteral("tabWidget"), {QStringLiteral("page-current"), QStringLiteral("page-default")});
}

void TestEditorDialogShots::paragraph()
{
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignJustify);
    format.setIndent(1);
    // The text indent is a length for the first line, whereas the indent of 1 above counts whole
    // steps for the paragraph. The line height of 150 below is a percentage, one and a half times
    // the normal height.
    format.setTextIndent(24);
    format.setTopMargin(6);
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    ParagraphFormatDialog* dialog = ParagraphFormatDialog::getInstance();
    // The format goes to the dialog as an argument of its own; the sample block's paragraph is not
    // given it.
    dialog->init(format, text());
    shoot(dialog, QStringLiteral("paragraph"));
}

void TestEditorDialogShots::table()
{
    DocTable* table = placed(sheet.get(), new DocTable(3, 3), QRectF(38, 76, 600, 90));
    // One width for each of the three columns, together 100 percent.
    QVector<QTextLength> widths{QTextLength(QTextLength::PercentageLength, 20),
                                QTextLength(QTextLength::PercentageLength, 30),
                                QTextLength(QTextLength::PercentageLength, 50)};
    table->setDefaultStyle(false);
    table->setColumnWidth(widths);
    TableSettingDialog* dialog = TableSettingDialog::getInstance();
    dialog->init(table);
    shootTabs(dialog, QStringLiteral("sizeWidget"), {QStringLiteral("table-size"), QStringLiteral("table-columns")});
}

void TestEditorDialogShots::image()
{
    DocImageBlock* picture = new DocImageBlock;
    QPixmap pixmap(400, 300);
    pixmap.fill(Qt::darkCyan);
    picture->setImage(pixmap);
    // The frame of 200 by 150 is half the pixmap's 400 by 300, so the proportions are kept.
    placed(sheet.get(), picture, QRectF(38, 76, 200, 150));
    ImagePropertiesDialog* dialog = ImagePropertiesDialog::getInstance();
    dialog->init(picture);
    shoot(dialog, QStringLiteral("image-properties"));
}

QTEST_MAIN(TestEditorDialogShots)
#include "tst_editordialogshots.moc"
