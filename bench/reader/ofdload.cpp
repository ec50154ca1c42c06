// The whole load of generated OFD packages of 50, 500 and 2,000 pages, in three ways of the same
// run, each in a fresh process so that its peak memory is its own, interleaved: the loader thread
// alone (RdParseOfd, every page delivered to the GUI thread and kept there as a tab keeps it), the
// program's main window opening the file until every page has arrived, and the reader's floor,
// extracting and parsing the package. Then the same at 500 pages with a background template (a
// form of lines and labels) on every page.

#include "benchfigures.h"
#include "loaderphase.h"
#include "windowphase.h"

#include "OFD.h"
#include "OFDParser.h"
#include "PackageFixture.h"
#include "ZipTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Each page count gets its own package and verdict line. In ascending order, the largest package,
// the only one with a memory limit, is measured last of the three.
const int kSizes[] = {50, 500, 2000};
const int kTemplatedPages = 500;
const int kRuns = 3;
// Two of the limits are relative to the loader thread's medians of the same run: a loader total of
// 1000 ms allows the window 1300 ms, and a loader first page at 40 ms allows the painted one until
// 140 ms. The stall and memory limits are absolute.
const double kWindowFactor = 1.3;
const double kFirstPageSlackMs = 100;
const double kMaxStallMs = 50;
const double kMaxRssMb = 600;
const int kRssPages = 2000;
const char kPhaseFlag[] = "--phase";
const char kLoadPhase[] = "load";
const char kWindowPhase[] = "window";
const char kFloorPhase[] = "floor";

// An invoice-like form: a frame, ruled lines and labels.
QString formTemplate()
{
    // IDs are spaced so that none repeats within the layer: 89999 for the layer, 90000 for the
    // frame, 90001 to 90020 for the lines and 90100 to 90119 for the labels. The rows are 13 mm
    // apart, so the last line is at 20 + 19 * 13 = 267, inside the frame that ends at 287.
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

// Milliseconds of extracting and parsing the package, and its page count.
QString floorPhase(const QString& file)
{
    // The clock covers extraction and parsing and is read before the folder is deleted, so
    // cleaning up is not part of the floor. An empty string means that the package gave no
    // document; childPhase turns that into a failing exit code. The result is a single number,
    // which is what addRun expects of this phase.
    QElapsedTimer clock;
    clock.start();
    const QString folder = ZipTool().FilePathToFloderPath(file);
    ZipTool::extractDir(file, folder);
    const std::unique_ptr<OFD> root(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    const qint64 parsed = clock.nsecsElapsed();
    ZipTool::deleteFolder(folder);
    if (!root || root->Documents->isEmpty())
        return QString();
    return QStringLiteral("%1").arg(ms(parsed));
}

// Drops debug messages only. The rest goes to stderr, which runPhase forwards, so a child's
// warnings still show up in the benchmark's own output.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs inside the fresh process. A phase name that is neither "load" nor "window" falls through to
// the floor. The exit code is 0 only when there were figures and they were written, so the parent
// need not guess from a missing or empty file.
int childPhase(const QString& phase, const QString& file, const QString& resultFile)
{
    qInstallMessageHandler(quiet);
    const QString figures = phase == QLatin1String(kLoadPhase)     ? loadPhase(file)
                            : phase == QLatin1String(kWindowPhase) ? windowPhase(file)
                                                                   : floorPhase(file);
    QFile result(resultFile);
    return !figures.isEmpty() && result.open(QIODevice::WriteOnly) && result.write(figures.toUtf8()) > 0 ? 0 : 1;
}

// The figures a phase wrote, or none when its process failed.
QList<double> runPhase(const char* phase, const QString& file, const QString& resultFile)
{
    // A result left by the previous phase has to go first, or its numbers could be taken for this
    // one's.
    QFile::remove(resultFile);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kPhaseFlag, phase, file, resultFile});
    QList<double> figures;
    // A child that could not start also makes waitForFinished return false, so a failed start, a
    // crash and a non-zero exit code all end as an empty list, which addRun rejects by its size.
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    QFile result(resultFile);
    if (result.open(QIODevice::ReadOnly)) {
        for (const QByteArray& word : result.readAll().split(' '))
            figures << word.toDouble();
    }
    return figures;
}

// Takes its values by copy because it sorts them, leaving the series in run order. With three runs
// it picks index 1; an even count would give the upper of the two middle values, and no values
// give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double best(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double worst(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

struct Series
{
    // One entry per accepted run, in milliseconds except for the two RSS lists, which are in
    // megabytes. The lists grow together, so an index means the same run in each of them.
    std::vector<double> loadTotal, loadFirst, loadRssMb, windowTotal, windowFirst, stall, windowRssMb, floor;
    bool ok = true;
};

void addRun(Series& series, int pages, const QList<double>& load, const QList<double>& window,
            const QList<double>& floor)
{
    // The sizes are tested before any at(), which needs a valid index. The last loader and window
    // figures are page counts; they must equal the expected number, or a load that stopped early
    // would pass for a fast one. One bad run clears ok for the whole series, and nothing of that
    // run is stored.
    if (load.size() != 4 || window.size() != 5 || floor.size() != 1 || int(load.at(3)) != pages
        || int(window.at(4)) != pages) {
        fprintf(stderr, "a phase gave no figures: loader %d, window %d, floor %d numbers\n", load.size(),
                window.size(), floor.size());
        series.ok = false;
        return;
    }
    series.loadTotal.push_back(load.at(0));
    series.loadFirst.push_back(load.at(1));
    // The phases report kilobytes, the limit is in megabytes.
    series.loadRssMb.push_back(load.at(2) / 1024);
    series.windowTotal.push_back(window.at(0));
    series.windowFirst.push_back(window.at(1));
    series.stall.push_back(window.at(2));
    series.windowRssMb.push_back(window.at(3) / 1024);
    series.floor.push_back(floor.at(0));
}

QString figures(const std::vector<double>& values, const char* unit)
{
    return QStringLiteral("best %1, median %2 %3").arg(best(values), 0, 'f', 0).arg(median(values), 0, 'f', 0).arg(unit);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

bool report(int pages, const Series& series)
{
    QTextStream out(stdout);
    const double load = median(series.loadTotal);
    const double window = median(series.windowTotal);
    const double floor = median(series.floor);
    const double firstLimit = median(series.loadFirst) + kFirstPageSlackMs;
    const double stall = median(series.stall);
    // Memory is judged by the worst run, times by their medians, so a single run above the limit
    // is enough to miss the memory target.
    const double rss = worst(series.windowRssMb);
    const bool whole = window <= kWindowFactor * load;
    const bool first = median(series.windowFirst) <= firstLimit;
    const bool smooth = stall <= kMaxStallMs;
    // Counts as met for the other page counts, so that it cannot fail a package for which no
    // memory verdict is printed.
    const bool small = pages != kRssPages || rss <= kMaxRssMb;
    out << "  floor, extract and parse:        " << figures(series.floor, "ms") << "\n"
        << "  loader thread alone:             " << figures(series.loadTotal, "ms") << " (" << load / floor
        << " x the floor), first page " << figures(series.loadFirst, "ms") << ", peak RSS "
        << worst(series.loadRssMb) << " MB\n"
        << "  main window, every page arrived: " << figures(series.windowTotal, "ms") << ", first page painted "
        << figures(series.windowFirst, "ms") << ", longest GUI stall " << figures(series.stall, "ms") << " (worst "
        << worst(series.stall) << "), peak RSS " << rss << " MB\n"
        << "  whole load in the window <= " << kWindowFactor << " x the loader alone (" << window / load << "): "
        << verdict(whole) << "; first painted page <= loader's first page + " << kFirstPageSlackMs << " ms: "
        << verdict(first) << "; longest stall <= " << kMaxStallMs << " ms: " << verdict(smooth);
    if (pages == kRssPages)
        out << "; peak RSS <= " << kMaxRssMb << " MB: " << verdict(small);
    out << "\n";
    return whole && first && smooth && small;
}

// False when a run failed or a target was missed.
bool measure(const QTemporaryDir& dir, const QString& title, int pages, const PackageFixture::Files& files)
{
    const QString file = dir.filePath(QStringLiteral("generated.ofd"));
    if (!PackageFixture::writeZip(file, files)) {
        fprintf(stderr, "cannot write the package\n");
        return false;
    }
    QTextStream(stdout) << title << ": " << pages << " pages, "
                        << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1) << " MB; " << kRuns
                        << " runs, each phase in a fresh process\n";
    // The three phases can share one result file because each runPhase call removes it, waits for
    // its child and reads the answer before it returns. The order of the three calls within a run
    // is left to the compiler, as they are arguments of one addRun call.
    const QString result = dir.filePath(QStringLiteral("result"));
    Series series;
    // The package was just written, so it is in the page cache from the first run on.
    for (int run = 0; run < kRuns; ++run)
        addRun(series, pages, runPhase(kLoadPhase, file, result), runPhase(kWindowPhase, file, result),
               runPhase(kFloorPhase, file, result));
    if (!series.ok) {
        fprintf(stderr, "a run failed\n");
        return false;
    }
    return report(pages, series);
}

int benchmark()
{
    QTemporaryDir dir;
    bool met = true;
    // measure stands to the left of &&, so the remaining sizes are still measured and reported
    // after one has missed its target.
    for (int pages : kSizes)
        met = measure(dir, QStringLiteral("pages of their own"), pages, PackageFixture::generated(pages)) && met;
    // Has the page count of the middle size above, so the two reports differ by the template
    // alone.
    met = measure(dir, QStringLiteral("every page with a background template"), kTemplatedPages,
                  PackageFixture::withTemplates(PackageFixture::generated(kTemplatedPages), formTemplate()))
          && met;
    return met ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    // The child processes inherit the variable; a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The five arguments are the program, the flag, the phase, the package and the result file, in
    // the order runPhase passes them. Any other command line starts the benchmark itself.
    if (args.size() == 5 && args.at(1) == QLatin1String(kPhaseFlag))
        return childPhase(args.at(2), args.at(3), args.at(4));
    return benchmark();
}
