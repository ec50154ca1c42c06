// A generated 500-page OFD package opened in a document tab through the loader, every page rendered
// at 96 dpi into an image through the tab's scene, against MuPDF drawing the tab's own printout of
// the same document at 96 dpi (`mutool draw -r 96 -o /dev/null`), in the same run. Best of three
// runs each; peak memory of this process and of mutool.

#include "PackageFixture.h"
#include "benchfigures.h"
#include "TabLoader.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace {
const int kPages = 500;
const int kRuns = 3;
const double kTargetFactor = 1.5;

// Nanoseconds for rendering every page; `checksum` keeps the work from being optimised away.
qint64 renderPages(RdDocScene& scene, int pages, quint64& checksum)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < pages; ++i) {
        const QImage image = scene.getPageImage(i);
        checksum += image.pixel(image.width() / 2, image.height() / 2);
    }
    return clock.nsecsElapsed();
}

// Nanoseconds of one mutool run over the file; -1 when it failed.
qint64 mutoolDraw(const QString& pdf)
{
    QProcess mutool;
    mutool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    mutool.start(QStringLiteral("mutool"),
                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("96"),
                  QStringLiteral("-o"), QStringLiteral("/dev/null"), pdf});
    mutool.waitForFinished(-1);
    mutool.readAllStandardOutput();
    const qint64 elapsed = clock.nsecsElapsed();
    return mutool.exitStatus() == QProcess::NormalExit && mutool.exitCode() == 0 ? elapsed : -1;
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("bench.ofd"));
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    if (!dir.isValid() || !PackageFixture::writeZip(package, PackageFixture::generated(kPages))) {
        out << "cannot write the package\n";
        return 1;
    }

    RdCenterWidget tab;
    tab.resize(1200, 900);
    QElapsedTimer clock;
    clock.start();
    if (!loadIntoTab(tab, package, 30 * 60 * 1000)) {
        out << "the package did not load\n";
        return 1;
    }
    const qint64 load = clock.nsecsElapsed();
    const qint64 loadPeak = peakRssKb();
    RdDocScene& scene = *tab.findChild<RdDocView*>()->getScene();
    const int pages = scene.getListPageItem().size();

    quint64 checksum = 0;
    qint64 render = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run)
        render = std::min(render, renderPages(scene, pages, checksum));
    const qint64 renderPeak = peakRssKb();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    clock.restart();
    if (!tab.printTo(printer)) {
        out << "printing failed\n";
        return 1;
    }
    const qint64 print = clock.nsecsElapsed();
    const qint64 tabPeak = peakRssKb();

    qint64 draw = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run) {
        const qint64 one = mutoolDraw(pdf);
        if (one < 0) {
            out << "mutool draw failed\n";
            return 1;
        }
        draw = std::min(draw, one);
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);

    const double tabPerPage = ms(render) / pages;
    const double mupdfPerPage = ms(draw) / pages;
    const double factor = tabPerPage / mupdfPerPage;
    out << "pages: " << pages << " (loaded through the tab in " << ms(load) << " ms)\n"
        << "tab scene, 96 dpi images: " << ms(render) << " ms, " << tabPerPage << " ms/page (best of " << kRuns
        << ")\n"
        << "tab printout to PDF: " << ms(print) << " ms, " << QFileInfo(pdf).size() / 1024 << " kB\n"
        << "mutool draw -r 96 of the printout: " << ms(draw) << " ms, " << mupdfPerPage << " ms/page (best of "
        << kRuns << ")\n"
        << "factor: " << factor << " (target within " << kTargetFactor << ") "
        << (factor <= kTargetFactor ? "met" : "NOT met") << "\n"
        << "peak RSS: tab process " << loadPeak / 1024 << " MB after the load, " << renderPeak / 1024
        << " MB after rendering, " << tabPeak / 1024 << " MB after printing; mutool " << children.ru_maxrss / 1024
        << " MB\n"
        << "checksum " << checksum << "\n";
    return 0;
}
