#ifndef EDITEDDOCUMENT_H
#define EDITEDDOCUMENT_H

#include "docblock.h"
#include "docimageblock.h"
#include "doclayer.h"
#include "docpage.h"
#include "docpassage.h"
#include "docpathblock.h"
#include "doctable.h"
#include "doctextblock.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTable>

#include <memory>

// Editable documents made the way the editor makes them: frames on the layers of pages, filled
// through their widgets.
namespace EditedDocument {

inline QTextCharFormat charFormat(const QString& family, double points, const QColor& color = Qt::black,
                                  bool bold = false, bool italic = false)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    format.setFontPointSize(points);
    format.setForeground(color);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    return format;
}

inline DocPage* addPage(DocPassage* passage)
{
    auto* page = new DocPage(nullptr);
    passage->appendNewPage(page);
    return page;
}

// A frame with the content at `box` (scene pixels) on the layer, still to write.
template <class Content>
Content* addFrame(DocPage* page, DocPage::Layer layer, const QRectF& box, Content* content)
{
    auto* frame = new DocBlock;
    frame->setWidget(content);
    frame->SetChange(1);
    page->addBlock(frame, layer);
    frame->setPos(box.x(), box.y());
    frame->resize(box.width(), box.height());
    return content;
}

inline DocTextBlock* addText(DocPage* page, DocPage::Layer layer, const QRectF& box)
{
    return addFrame(page, layer, box, new DocTextBlock(static_cast<QWidget*>(nullptr)));
}

// Appends a run in the format at the end of the block's text.
inline void write(DocTextBlock* block, const QString& text, const QTextCharFormat& format)
{
    QTextCursor cursor(block->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

// Starts a new paragraph with the alignment at the end of the block's text.
inline void newParagraph(DocTextBlock* block, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextCursor cursor(block->document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.insertBlock(format);
}

inline void setAlignment(DocTextBlock* block, Qt::Alignment alignment)
{
    QTextCursor cursor(block->document());
    QTextBlockFormat format;
    format.setAlignment(alignment);
    cursor.mergeBlockFormat(format);
}

// A table whose cells read "r,c" in the format.
inline DocTable* addTable(DocPage* page, DocPage::Layer layer, const QRectF& box, int rows, int columns,
                          const QTextCharFormat& format)
{
    auto* table = addFrame(page, layer, box, new DocTable(rows, columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            QTextCursor cell = table->getTable()->cellAt(r, c).firstCursorPosition();
            cell.insertText(QStringLiteral("%1,%2").arg(r).arg(c), format);
        }
    }
    return table;
}

inline DocImageBlock* addImage(DocPage* page, DocPage::Layer layer, const QRectF& box, const QColor& color)
{
    auto* image = new DocImageBlock;
    QPixmap pixmap(box.size().toSize());
    pixmap.fill(color);
    image->setImage(pixmap);
    return addFrame(page, layer, box, image);
}

// A line drawn from `from` to `to` (scene pixels), moved to the layer.
inline DocPathBlock* addLine(DocPage* page, DocPage::Layer layer, const QPointF& from, const QPointF& to)
{
    page->onCreatePath(from, to);
    const std::unique_ptr<QVector<DocBlock*>> blocks(page->getBodyLayer()->getBlocks());
    DocBlock* frame = blocks->last();
    if (layer != DocPage::Body)
        page->changeBlockLayer(frame, layer);
    return frame->getPathBlock();
}

const QString kSans = QStringLiteral("Noto Sans CJK SC");
const QString kSerif = QStringLiteral("Noto Serif CJK SC");
// No font of this family is installed.
const QString kMissing = QStringLiteral("Fennick Missing Sans");
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kPicture(255, 224, 160);

// Two A4 pages. Page 1: a text block over a picture of the background layer, with runs in two
// families, three colours, bold and italic, a line break, a wrapped paragraph, an empty one, a
// word wider than the frame and a family that is not installed; a 3 x 3 table; a line on the
// foreground layer. Page 2: a right-aligned, a centred and a justified paragraph.
struct Contract
{
    Contract() : passage(DocPassage::createEmptyPassage())
    {
        DocPage* first = addPage(passage.get());
        picture = addImage(first, DocPage::Background, QRectF(40, 40, 300, 110), kPicture);
        text = addText(first, DocPage::Body, QRectF(60, 60, 420, 40));
        write(text, QStringLiteral("采购合同 "), charFormat(kSans, 14));
        write(text, QStringLiteral("Contract"), charFormat(kSans, 14, Qt::black, true));
        write(text, QStringLiteral(" 红色条款"), charFormat(kSans, 14, kRed));
        write(text, QStringLiteral(" blue terms"), charFormat(kSerif, 14, kBlue, false, true));
        write(text, QString(QChar::LineSeparator) + QStringLiteral("第二行 second line"), charFormat(kSerif, 12));
        newParagraph(text);
        write(text, QStringLiteral("本合同由甲乙双方在平等自愿的基础上签订，the parties agree to the terms below "
                                   "and sign it in good faith. 双方应当按照约定全面履行自己的义务。"),
              charFormat(kSans, 12));
        newParagraph(text);
        newParagraph(text);
        write(text, QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(2), charFormat(kSans, 12));
        newParagraph(text);
        write(text, QStringLiteral("Missing family 缺失字体"), charFormat(kMissing, 12));
        table = addTable(first, DocPage::Body, QRectF(60, 460, 400, 90), 3, 3, charFormat(kSans, 10.5));
        line = addLine(first, DocPage::Foreground, QPointF(60, 600), QPointF(500, 640));

        DocPage* second = addPage(passage.get());
        aligned = addText(second, DocPage::Body, QRectF(80, 80, 500, 40));
        setAlignment(aligned, Qt::AlignRight);
        write(aligned, QStringLiteral("右对齐 Right aligned"), charFormat(kSans, 12));
        newParagraph(aligned, Qt::AlignHCenter);
        write(aligned, QStringLiteral("居中 Centred text"), charFormat(kSans, 12));
        newParagraph(aligned, Qt::AlignJustify);
        write(aligned, QStringLiteral("两端对齐的段落 a justified paragraph runs over several lines so that its "
                                      "spaces widen; 除最后一行外每一行都排满整个宽度 and the last one stays left."),
              charFormat(kSans, 12));
    }

    std::unique_ptr<DocPassage> passage;
    DocImageBlock* picture;
    DocTextBlock* text;
    DocTable* table;
    DocPathBlock* line;
    DocTextBlock* aligned;
};

}

#endif
