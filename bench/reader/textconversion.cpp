// Times the conversion of a 500-page document's text lines into drawing records against bare
// QPainterPath::addText of the same characters with the same fonts.

#include "CT_Font.h"
#include "CT_Text.h"
#include "ID_Table.h"
#include "TextCode.h"
#include "UnitTool.h"
#include "ofddrawdata.h"
#include "rdofdconverter.h"
#include "rdofdtextlayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {
const int kPages = 500;
const int kLinesPerPage = 40;
const double kCharWidth = 3.5; // millimetres, also the text size
const int kFontId = 1;
const QString kChinese = QStringLiteral("甲乙双方经友好协商就电子合同签署事宜达成如下协议本文件一式两份具有同等法律效力");
const QStringList kLatin = {QStringLiteral("Fennick"), QStringLiteral("OFD"), QStringLiteral("GB/T 33190"),
                            QStringLiteral("SM2"), QStringLiteral("No."), QStringLiteral("2024-06-18")};

using Page = std::vector<std::unique_ptr<CT_Text>>;

QString lineText(int page, int line)
{
    const int start = (page * 7 + line * 3) % (kChinese.size() - 12);
    return QStringLiteral("第%1页 ").arg(page + 1) + kChinese.mid(start, 12) + QLatin1Char(' ')
           + kLatin.at((page + line) % kLatin.size()) + QStringLiteral(" %1").arg(line * 37 + page);
}

// One text object a line, each character advancing by kCharWidth, as OFD writers lay Chinese text out.
std::unique_ptr<CT_Text> makeLine(int page, int line)
{
    auto text = std::make_unique<CT_Text>();
    // Lines are 6.5 mm apart and 6 mm high, so they do not overlap; the last of the 40 starts at
    // 273.5 mm and ends at 279.5 mm.
    text->Boundary = ST_Box(20, 20 + line * 6.5, 170, 6);
    text->Font = ST_ID(kFontId, false);
    text->Size = kCharWidth;
    text->hasSize = true;
    auto* run = new TextCode;
    run->Y = 5;
    run->Text = lineText(page, line);
    // n characters have n - 1 gaps between them: a line of 20 characters gets "g 19 3.5", the
    // advance 3.5 repeated 19 times.
    run->setDeltaX(QStringLiteral("g %1 %2").arg(run->Text.size() - 1).arg(kCharWidth));
    text->TextCodes->append(run);
    return text;
}

// Builds all 20,000 lines up front, so that making them falls outside both timings.
std::vector<Page> makeDocument()
{
    std::vector<Page> pages(kPages);
    for (int p = 0; p < kPages; ++p) {
        for (int l = 0; l < kLinesPerPage; ++l)
            pages[p].push_back(makeLine(p, l));
    }
    return pages;
}

struct BareLine
{
    QFont font;
    QStringList chars;
    QList<QPointF> positions;
};

// Takes the font from the reader's own layout, so both ways draw with the same one. Positions
// repeat the even advance that makeLine writes, so the third character lies 7 mm after the first;
// they are relative to the text object, without its Boundary offset. Only the first TextCode is
// read, and there must be one.
BareLine bareLine(const CT_Text& text, const QString& fontName)
{
    BareLine line{RdOfdTextLayout(text, fontName).runFont(), {}, {}};
    const TextCode* run = text.TextCodes->first();
    for (int i = 0; i < run->Text.size(); ++i) {
        line.chars << run->Text.mid(i, 1);
        line.positions << QPointF(UnitTool::mmToPixel(run->X + i * kCharWidth), UnitTool::mmToPixel(run->Y));
    }
    return line;
}

// Sums over all the pages timed so far; both timing functions add to them and never reset them.
struct Figures
{
    qint64 converted = 0; // nanoseconds
    qint64 bare = 0;
    qint64 characters = 0;
};

void timeConversion(const Page& page, const RdOfdConverter& converter, Figures& figures)
{
    QList<OfdDrawData*> records;
    QElapsedTimer clock;
    clock.start();
    for (const auto& text : page)
        converter.drawCtText(text.get(), records);
    // The clock is read before the records are deleted, so freeing them is not charged to the
    // conversion.
    figures.converted += clock.nsecsElapsed();
    qDeleteAll(records);
}

void timeBareText(const Page& page, const QString& fontName, Figures& figures)
{
    // Fonts and positions are worked out before the clock starts, which leaves only the building
    // of the paths, one per line, in the measured time.
    std::vector<BareLine> lines;
    for (const auto& text : page)
        lines.push_back(bareLine(*text, fontName));
    QElapsedTimer clock;
    clock.start();
    for (const BareLine& line : lines) {
        QPainterPath path;
        for (int i = 0; i < line.chars.size(); ++i)
            path.addText(line.positions.at(i), line.font, line.chars.at(i));
    }
    figures.bare += clock.nsecsElapsed();
    // Characters are counted in this function alone; counting them in timeConversion too would
    // double the total.
    for (const BareLine& line : lines)
        figures.characters += line.chars.size();
}

// Page by page, both ways in turn, so that a slower spell of the machine weighs on both alike.
Figures timeDocument(const std::vector<Page>& pages, const RdOfdConverter& converter, const QString& fontName)
{
    Figures figures;
    for (const Page& page : pages) {
        timeConversion(page, converter, figures);
        timeBareText(page, fontName, figures);
    }
    return figures;
}

void report(QTextStream& out, const char* what, qint64 nanoseconds)
{
    // The per-page figure divides by kPages, so the time passed in must be that of the whole
    // document: 1,000,000,000 ns print as 1000 ms and 2.00 ms/page.
    const double ms = nanoseconds / 1e6;
    out << "  " << what << QString::number(ms, 'f', 0) << " ms (" << QString::number(ms / kPages, 'f', 2)
        << " ms/page)\n";
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ID_Table ids;
    CT_Font font;
    font.setFontName(QStringLiteral("宋体"));
    // The same id that makeLine puts into each text object, so that the lines refer to this font.
    font.setID(ST_ID(kFontId, false), &ids);
    const std::vector<Page> pages = makeDocument();

    const RdOfdConverter converter(&ids);

    // The first page loads the fonts and fills the font caches for both ways.
    Figures warmUp;
    // These results go into a Figures of their own, which is dropped, so the first page is not
    // counted twice when timeDocument goes through all the pages.
    timeConversion(pages.front(), converter, warmUp);
    timeBareText(pages.front(), font.FontName, warmUp);

    const Figures figures = timeDocument(pages, converter, font.FontName);
    QTextStream out(stdout);
    out << "text conversion: " << kPages << " pages, " << kPages * kLinesPerPage << " lines, " << figures.characters
        << " characters\n";
    report(out, "drawing records (RdOfdConverter::drawCtText): ", figures.converted);
    report(out, "bare QPainterPath::addText, same fonts:       ", figures.bare);
    // Above 1, the conversion takes longer than the bare paths; 1.50 means half as long again.
    out << "  ratio: " << QString::number(double(figures.converted) / figures.bare, 'f', 2) << "\n";
    return 0;
}
