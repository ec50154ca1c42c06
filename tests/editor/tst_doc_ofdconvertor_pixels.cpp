/*
 * Compares pictures of one document drawn in two ways: by the editor's page scene and by the
 * reader's scene after conversion, writing, zipping and loading. initTestCase() does this work
 * once and leaves the document, the model and one picture per page from each side for the test
 * functions, which only read them. Both pictures of a page have the same size, so a position taken
 * from an editor frame or a model box can be looked up in either. Text is compared by the edges of
 * its ink, with a small tolerance, and areas by mean grey difference or by counting pixels of a
 * colour.
 */
#include "EditedDocument.h"
#include "LoadRecorder.h"

#include "doc_ofdconvertor.h"
#include "doctextlines.h"

#include "CT_Color.h"
#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OFDWriter.h"
#include "Page.h"
#include "Pages.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ZipTool.h"
#include "pageinfo.h"
#include "rddocscene.h"

#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace EditedDocument;

namespace {
// In pixels, and applied to each edge separately; leaves room for differences in rounding and
// smoothing between the two drawings.
const int kTolerance = 2;

// Grey runs from 0 for black to 255 for white, and pale edge pixels of smoothed text do not count.
// Pure red has grey 87 and pure blue 39, so coloured runs are ink as well.
bool isInk(QRgb pixel)
{
    return qGray(pixel) < 160;
}

// The box of the ink pixels of the image inside `area`; null when there are none.
QRect inkBox(const QImage& image, const QRect& area)
{
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. Clipping the
    // area to the image first keeps pixel() from reading outside it.
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (isInk(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The area has to be non-empty and to lie inside both images, as it is not clipped here.
double meanDifference(const QImage& a, const QImage& b, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return sum / (area.width() * area.height());
}

// Pixels of the area within `distance` of the colour in every channel.
int pixelsOf(const QImage& image, const QRect& area, const QColor& color, int distance)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - color.red()) <= distance && std::abs(c.green() - color.green()) <= distance
                     && std::abs(c.blue() - color.blue()) <= distance;
        }
    }
    return count;
}

// Turns a box in millimetres into page pixels. Each of the four values is converted by itself, so
// the edges are exact to about a pixel and callers leave some margin.
QRect pixelBox(const ST_Box& box)
{
    return QRect(UnitTool::mmToPixel(box.x), UnitTool::mmToPixel(box.y), UnitTool::mmToPixel(box.width),
                 UnitTool::mmToPixel(box.height));
}

// toAlignedRect() widens to whole pixels, so nothing of a frame at a fractional position is cut
// off.
QRect frameRect(const DocBlock* frame)
{
    return QRectF(frame->pos(), frame->size()).toAlignedRect();
}

QString describe(const QRect& a, const QRect& b)
{
    return QStringLiteral("editor %1,%2 %3x%4 reader %5,%6 %7x%8")
        .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height()).arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height());
}

bool near(int a, int b)
{
    return std::abs(a - b) <= kTolerance;
}
}

// What the reader draws of a converted document against what the editor's page scene shows.
class TestDocOFDConvertorPixels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void linesAndPieces();
    void noMissingGlyphs();
    void runColours();
    void picturesTablesAndPaths();
    void cleanupTestCase();

private:
    // Texts of all layers of a page in layer order; the objects stay with the model.
    QVector<CT_Text*> textsOf(int page) const;
    // Each visual line of the block as the editor lays it out, in page pixels.
    QList<QRect> lineAreas(DocTextBlock* block) const;

    // Filled by initTestCase() and released by cleanupTestCase(). In the two image lists the index
    // is the page number.
    std::unique_ptr<Contract> doc;
    std::unique_ptr<OFD> model;
    QList<QImage> editor;
    QList<QImage> reader;
};

void TestDocOFDConvertorPixels::initTestCase()
{
    doc = std::make_unique<Contract>();
    // Taken before the conversion, so the picture shows the document as edited, untouched by
    // anything the conversion does to its blocks.
    for (int n = 0; n < 2; ++n)
        editor << doc->passage->getPage(n)->renderArea(QRect(0, 0, 794, 1123));
    Doc_OFDConvertor convertor;
    model.reset(convertor.doc_to_ofd(doc->passage.get()));
    // The package is needed only inside this function: once the pages are drawn, the test
    // functions work on images in memory.
    QTemporaryDir dir;
    OFDWriter writer(model.get(), dir.filePath("out") + "/");
    writer.setSourcePath(doc->passage->getCurrTempPath());
    QVERIFY(writer.writeOFD());
    QVERIFY(ZipTool::compressDir(dir.filePath("contract.ofd"), dir.filePath("out"), false));
    LoadRecorder recorder;
    recorder.start(dir.filePath("contract.ofd"));
    QVERIFY(recorder.wait());
    QCOMPARE(recorder.pages.size(), 2);
    RdDocScene scene;
    for (int n = 0; n < 2; ++n)
        scene.addOfdPage(recorder.pages.at(n)->pageSize, recorder.takeRecords(n));
    for (int n = 0; n < 2; ++n) {
        // RGB32 has no alpha channel, so the later comparisons deal with plain opaque colours. The
        // size check below protects the shared coordinates.
        reader << scene.getPageImage(n).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(reader.last().size(), QSize(794, 1123));
    }
    ZipTool::deleteFolder(recorder.tempPath);
}

void TestDocOFDConvertorPixels::cleanupTestCase()
{
    model.reset();
    doc.reset();
}

QVector<CT_Text*> TestDocOFDConvertorPixels::textsOf(int page) const
{
    QVector<CT_Text*> texts;
    for (const CT_Layer* layer : qAsConst(*model->Documents->first()->Pages->PageList->at(page)->Layers))
        texts += *layer->TextObject;
    return texts;
}

QList<QRect> TestDocOFDConvertorPixels::lineAreas(DocTextBlock* block) const
{
    const QRect frame = frameRect(block->getBlock());
    const DocTextLines lines(block);
    QList<QRect> areas;
    for (int i = 0; i < lines.lines().size(); ++i) {
        const DocTextLines::Line& line = lines.lines().at(i);
        // A line's area reaches down to the top of the next line, so the areas join without
        // overlap; the last one ends with its own height. Tops of 0 and 20.6, for example, give a
        // first area 20 rows high.
        const double bottom = i + 1 < lines.lines().size() ? lines.lines().at(i + 1).top : line.top + line.height;
        // A line of blanks has no ink and so nothing to compare.
        if (!line.text.trimmed().isEmpty())
            areas << QRect(frame.left(), frame.top() + int(line.top), frame.width(), int(bottom - line.top));
    }
    return areas;
}

// Each line's ink top, bottom and left, and the first glyph of each of its pieces.
void TestDocOFDConvertorPixels::linesAndPieces()
{
    const QList<QPair<DocTextBlock*, int>> blocks = {{doc->text, 0}, {doc->aligned, 1}};
    for (const auto& block : blocks) {
        const QImage& shown = editor.at(block.second);
        const QImage& drawn = reader.at(block.second);
        const QList<QRect> areas = lineAreas(block.first);
        // Makes sure that the first block really wraps into several lines; the aligned block on
        // the second page is exempt.
        QVERIFY(areas.size() >= 6 || block.second == 1);
        for (const QRect& area : areas) {
            const QRect a = inkBox(shown, area);
            const QRect b = inkBox(drawn, area);
            // The null check matters because a line without ink would otherwise be compared by the
            // edges of an empty box. The right edge is left out.
            QVERIFY2(!a.isNull() && near(a.top(), b.top()) && near(a.bottom(), b.bottom()) && near(a.left(), b.left()),
                     qPrintable(describe(a, b)));
        }
        for (const CT_Text* text : textsOf(block.second)) {
            const QRect piece = pixelBox(text->Boundary);
            // From the piece's start to 4 pixels into its first glyph's advance: where that glyph begins.
            QRect start(piece.left() - 1, piece.top(), 12, piece.height() - 5);
            // Where a piece starts inside a line's area, the strip takes that line's full height,
            // so tall or low glyphs are not cut. The point is moved in by one pixel because the
            // converted box may be rounded to just outside the line.
            for (const QRect& area : areas) {
                if (area.contains(piece.topLeft() + QPoint(1, 1)))
                    start = QRect(piece.left() - 1, area.top(), 12, area.height());
            }
            const QString first = text->TextCodes->first()->Text;
            // A leading space has no ink. The first DeltaX is the way from the first character to
            // the second, so a value of 1.0583 mm moves the strip 4 pixels to the right. Without
            // such a value the shift is 0.
            if (first.startsWith(QLatin1Char(' ')))
                start.translate(UnitTool::mmToPixel(text->TextCodes->first()->DeltaX.values.value(0).toDouble()), 0);
            const QRect a = inkBox(shown, start);
            const QRect b = inkBox(drawn, start);
            QVERIFY2(near(a.left(), b.left()), qPrintable(first + ": " + describe(a, b)));
        }
    }
}

// Every character comes out of some installed font, that of the missing family included.
void TestDocOFDConvertorPixels::noMissingGlyphs()
{
    // The passage has no table of its own here, so the model's table is the one that knows the
    // fonts.
    const ID_Table* ids = model->Documents->first()->IDTable;
    QSet<QString> fontNames;
    for (int page = 0; page < 2; ++page) {
        for (const CT_Text* text : textsOf(page)) {
            const CT_Font* font = ids->getItem<CT_Font>(int(text->Font.id));
            QVERIFY(font);
            fontNames << font->FontName;
            QFont shown(font->FontName);
            shown.setPixelSize(UnitTool::mmToPixel(text->Size));
            QPainterPath box;
            // U+0378 is not assigned to any character, so its outline is what a font draws for a
            // character it lacks. A glyph with the same outline was not found in any font.
            box.addText(0, 0, shown, QString(QChar(0x0378)));
            for (const QChar c : text->TextCodes->first()->Text) {
                // Blanks have an empty outline, which says nothing about the font.
                if (c.isSpace())
                    continue;
                QPainterPath glyph;
                glyph.addText(0, 0, shown, QString(c));
                QVERIFY2(glyph != box, qPrintable(font->FontName + ": " + c));
            }
        }
    }
    // The family that is not installed keeps its name in the model; the substitute is chosen only
    // when drawing.
    QVERIFY(fontNames.contains(kMissing));
}

// Red and blue runs are drawn red and blue, over the picture under the text.
void TestDocOFDConvertorPixels::runColours()
{
    for (const CT_Text* text : textsOf(0)) {
        const QStringList rgb = text->FillColor->Value.values;
        const QColor color(rgb.value(0).toInt(), rgb.value(1).toInt(), rgb.value(2).toInt());
        // Black is the plain text colour and tells nothing about runs, so only the coloured pieces
        // are checked.
        if (color == Qt::black)
            continue;
        const QRect piece = pixelBox(text->Boundary);
        // The distance of 60 admits smoothed pixels: for a red run, (210, 50, 40) still counts.
        QVERIFY2(pixelsOf(reader.at(0), piece, color, 60) > 20, qPrintable(text->TextCodes->first()->Text));
        QVERIFY(pixelsOf(editor.at(0), piece, color, 60) > 20);
    }
    const QRect picture = frameRect(doc->picture->getBlock());
    // More than half of the picture keeps its colour, so the text does not hide it; the ink found
    // next shows that the text is drawn on top of it.
    QVERIFY(pixelsOf(reader.at(0), picture, kPicture, 8) > picture.width() * picture.height() / 2);
    QVERIFY(!inkBox(reader.at(0), picture).isNull());
}

void TestDocOFDConvertorPixels::picturesTablesAndPaths()
{
    const QRect table = frameRect(doc->table->getBlock());
    // The editor's text frame covers the rest of the picture.
    const QRect picture = frameRect(doc->picture->getBlock());
    const QRect text = frameRect(doc->text->getBlock());
    // Two strips of the picture that the text frame does not touch: the rows above the frame over
    // the full width, and the columns to the left of it down to the picture's lower edge.
    const QRect above(picture.topLeft(), QPoint(picture.right(), text.top() - 1));
    const QRect left(QPoint(picture.left(), text.top()), QPoint(text.left() - 1, picture.bottom()));
    for (const QRect& area : {table, above, left}) {
        const double difference = meanDifference(editor.at(0), reader.at(0), area);
        // A mean of less than 3 grey levels of 255 allows for JPEG losses but not for a picture
        // that is shifted or absent.
        QVERIFY2(difference < 3, qPrintable(QString::number(difference)));
    }
    // Widened by 4 pixels on each side, as the stroke of the line may reach beyond its frame.
    const QRect line = frameRect(doc->line->getBlock()).adjusted(-4, -4, 4, 4);
    const QRect a = inkBox(editor.at(0), line);
    const QRect b = inkBox(reader.at(0), line);
    QVERIFY2(!a.isNull() && near(a.left(), b.left()) && near(a.right(), b.right()) && near(a.top(), b.top())
                 && near(a.bottom(), b.bottom()),
             qPrintable(describe(a, b)));
}

// As with any Q_OBJECT class defined in a .cpp file, the moc output is included after it.
QTEST_MAIN(TestDocOFDConvertorPixels)
#include "tst_doc_ofdconvertor_pixels.moc"
