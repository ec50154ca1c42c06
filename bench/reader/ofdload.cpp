// The whole load of a generated 500-page OFD package through RdParseOfd, every page delivered to
// the GUI thread and kept there as a tab keeps it, against two floors of the same run: extracting
// and parsing the package alone (a), and bare QPainterPath::addText of the same characters with the
// same fonts in one loop (b). Each phase runs in a fresh process, so that its peak memory is its own.
// Then the same for the package with a background template (a form of lines and labels) on every
// page, whose text counts once in (b): the loader converts a template once per document.

#include "bareline.h"
#include "benchfigures.h"
#include "benchphase.h"

#include "CT_Font.h"
#include "CT_CommonData.h"
#include "CT_Layer.h"
#include "CT_TemplatePage.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OFDParser.h"
#include "PackageFixture.h"
#include "Page.h"
#include "Pages.h"
#include "ZipTool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const int kPages = 500;
const int kRuns = 5;
const double kTargetTextFactor = 1.3;
const double kMaxRssMb = 1024;
const char kLoadPhase[] = "load";
const char kFloorPhase[] = "floors";

// Total and first-page milliseconds, peak RSS in kB, pages delivered.
QString loadPhase(const QString& file)
{
    // What the main window does with a page: the records stay, the page record goes.
    DeliveredLoad delivered;
    const qint64 total = delivered.run(file);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ms(total))
        .arg(ms(delivered.firstPageNs))
        .arg(peakRssKb())
        .arg(delivered.records.size());
}

void addBareLines(const Document& document, const Page& page, std::vector<BareLine>& lines)
{
    for (const CT_Layer* layer : *page.Layers) {
        for (const CT_Text* text : *layer->TextObject) {
            const CT_Font* font = document.IDTable->getItem<CT_Font>(int(text->Font.id));
            lines.push_back(bareLine(*text, font ? font->FontName : QString()));
        }
    }
}

std::vector<BareLine> bareLines(const Document& document)
{
    std::vector<BareLine> lines;
    for (const Page* page : *document.Pages->PageList)
        addBareLines(document, *page, lines);
    if (!document.CommonData)
        return lines;
    // Each template once: the loader converts it once and copies its records.
    for (const CT_TemplatePage* entry : *document.CommonData->TemplatePages) {
        if (entry->Content)
            addBareLines(document, *entry->Content, lines);
    }
    return lines;
}

// An invoice-like form: a frame, ruled lines and labels.
QString formTemplate()
{
    QString objects = QStringLiteral(
        "<ofd:PathObject ID=\"90000\" Boundary=\"10 10 190 277\" Stroke=\"true\" LineWidth=\"0.5\">"
        "<ofd:AbbreviatedData>M 0 0 L 190 0 L 190 277 L 0 277 C</ofd:AbbreviatedData></ofd:PathObject>\n");
    for (int i = 0; i < 20; ++i) {
        objects += QStringLiteral("<ofd:PathObject ID=\"%1\" Boundary=\"10 %2 190 1\" Stroke=\"true\" LineWidth=\"0.25\">"
                                  "<ofd:AbbreviatedData>M 0 0 L 190 0</ofd:AbbreviatedData></ofd:PathObject>\n")
                       .arg(90001 + i)
                       .arg(20 + i * 13);
        objects += QStringLiteral("<ofd:TextObject ID=\"%1\" Boundary=\"12 %2 80 8\" Font=\"1\" Size=\"3.5\">"
                                  "<ofd:TextCode X=\"0\" Y=\"5\" DeltaX=\"g 7 3.5\">项目名称 No.%3</ofd:TextCode>"
                                  "</ofd:TextObject>\n")
                       .arg(90100 + i)
                       .arg(21 + i * 13)
                       .arg(i);
    }
    return QStringLiteral("<ofd:Layer ID=\"89999\" Type=\"Background\">%1</ofd:Layer>").arg(objects);
}

// Milliseconds of extract and parse, of bare addText, and the number of characters.
QString floorPhase(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    const QString folder = ZipTool().FilePathToFloderPath(file);
    ZipTool::extractDir(file, folder);
    const std::unique_ptr<OFD> root(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    const qint64 parsed = clock.nsecsElapsed();
    if (!root || root->Documents->isEmpty())
        return QString();
    const std::vector<BareLine> lines = bareLines(*root->Documents->first());
    const qint64 bare = timeBareLines(lines);
    ZipTool::deleteFolder(folder);
    return QStringLiteral("%1 %2 %3").arg(ms(parsed)).arg(ms(bare)).arg(characterCount(lines));
}

int childPhase(const QString& phase, const QString& file, const QString& resultFile)
{
    qInstallMessageHandler(quietDebug);
    return writeFigures(phase == QLatin1String(kLoadPhase) ? loadPhase(file) : floorPhase(file), resultFile);
}

struct Series
{
    std::vector<double> total, first, rssMb, parse, bare;
    double characters = 0;
    bool ok = true;
};

void addRun(Series& series, const QList<double>& load, const QList<double>& floors)
{
    if (load.size() != 4 || floors.size() != 3 || int(load.at(3)) != kPages) {
        series.ok = false;
        return;
    }
    series.total.push_back(load.at(0));
    series.first.push_back(load.at(1));
    series.rssMb.push_back(load.at(2) / 1024);
    series.parse.push_back(floors.at(0));
    series.bare.push_back(floors.at(1));
    series.characters = floors.at(2);
}

bool report(const QString& title, const Series& series)
{
    QTextStream out(stdout);
    out << title << "\n";
    const double total = median(series.total);
    const double parse = median(series.parse);
    const double bare = median(series.bare);
    const double target = parse + kTargetTextFactor * bare;
    const double rss = *std::max_element(series.rssMb.begin(), series.rssMb.end());
    const bool fast = total <= target;
    const bool small = rss < kMaxRssMb;
    out << "whole load (RdParseOfd, all pages delivered): median " << QString::number(total, 'f', 0) << " ms, first page "
        << QString::number(median(series.first), 'f', 0) << " ms, peak RSS " << QString::number(rss, 'f', 0) << " MB ("
        << QString::number(rss * 1024 / kPages, 'f', 0) << " kB/page)\n";
    out << "  (a) extract and parse alone:             median " << QString::number(parse, 'f', 0) << " ms\n";
    out << "  (b) bare QPainterPath::addText, " << QString::number(series.characters, 'f', 0)
        << " characters: median " << QString::number(bare, 'f', 0) << " ms\n";
    out << "  target (a) + " << kTargetTextFactor << " x (b) = " << QString::number(target, 'f', 0) << " ms: "
        << (fast ? "met" : "MISSED") << "; peak RSS under " << kMaxRssMb << " MB: " << (small ? "met" : "MISSED") << "\n";
    return fast && small;
}

// False when a run failed or a target was missed.
bool measure(const QTemporaryDir& dir, const QString& title, const PackageFixture::Files& files)
{
    const QString file = dir.filePath(QStringLiteral("generated.ofd"));
    if (!PackageFixture::writeZip(file, files)) {
        fprintf(stderr, "cannot write the package\n");
        return false;
    }
    QTextStream(stdout) << "package: " << kPages << " pages, " << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1)
                        << " MB; " << kRuns << " runs, each phase in a fresh process\n";
    const QString result = dir.filePath(QStringLiteral("result"));
    Series series;
    // The package was just written, so it is in the page cache from the first run on.
    for (int run = 0; run < kRuns; ++run)
        addRun(series, runPhase(kLoadPhase, file, result), runPhase(kFloorPhase, file, result));
    if (!series.ok) {
        fprintf(stderr, "a run failed\n");
        return false;
    }
    return report(title, series);
}

int benchmark()
{
    QTemporaryDir dir;
    const PackageFixture::Files plain = PackageFixture::generated(kPages);
    const bool plainMet = measure(dir, QStringLiteral("pages of their own:"), plain);
    const bool templatedMet = measure(dir, QStringLiteral("every page with a background template:"),
                                      PackageFixture::withTemplates(plain, formTemplate()));
    return plainMet && templatedMet ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String(kPhaseFlag))
        return childPhase(args.at(2), args.at(3), args.at(4));
    return benchmark();
}
