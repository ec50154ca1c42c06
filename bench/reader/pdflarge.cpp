// A generated 2,000-page PDF opened into a document tab as the main window opens it: the time until
// the tab shows with its first page painted, against 0.5 s plus five times "mutool draw" of page 1
// measured in the same run; the time from a jump to page 1,000 until it is painted (target 200 ms);
// and the process's peak memory from the opening on (target 300 MB). Best of three openings.

#include "PdfFixture.h"
#include "benchfigures.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpdfopening.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {
const int kPages = 2000;
const int kTarget = 999;
const int kRuns = 3;
const double kBaseMs = 500;
const int kMutoolFactor = 5;
const double kScrollTargetMs = 200;
const qint64 kRssTargetKb = 300 * 1024;
const int kGiveUpMs = 30000;

struct Figures
{
    double firstPaint = -1;
    double scroll = -1;
};

// Starts the kernel's high-water mark afresh, so that the fixture's writing is not counted.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Processes events until the page of the tab shows its own image, then paints the view; false
// when it did not come in time.
bool paintWhenRendered(RdCenterWidget& tab, int page)
{
    RdDocView* view = tab.findChild<RdDocView*>();
    const RdPageItem* item = view->getScene()->getPage(page);
    QElapsedTimer waited;
    waited.start();
    while (!item || item->pictureSize() != QSize(item->width(), item->height())) {
        if (waited.elapsed() > kGiveUpMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    view->viewport()->repaint();
    return true;
}

Figures openOnce(const QString& path)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    RdPdfOpening opening;
    if (!opening.open(path))
        return figures;
    auto tab = std::make_unique<RdCenterWidget>();
    tab->resize(1200, 900);
    tab->loadPdf(opening);
    tab->show();
    if (!paintWhenRendered(*tab, 0))
        return figures;
    figures.firstPaint = ms(timer.nsecsElapsed());
    timer.restart();
    tab->turnToPage(kTarget);
    if (paintWhenRendered(*tab, kTarget))
        figures.scroll = ms(timer.nsecsElapsed());
    return figures;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    if (!dir.isValid() || !PdfFixture::writePages(path, kPages, QPageSize::A4)) {
        out << "cannot write the PDF\n";
        return 1;
    }
    resetPeakRss();
    Figures best;
    double mutool = -1;
    for (int run = 0; run < kRuns; ++run) {
        const Figures figures = openOnce(path);
        const double peer = timedRun(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm", "-o", "/dev/null", path, "1"});
        if (figures.firstPaint < 0 || figures.scroll < 0 || peer < 0) {
            out << "a run failed\n";
            return 1;
        }
        best.firstPaint = best.firstPaint < 0 ? figures.firstPaint : std::min(best.firstPaint, figures.firstPaint);
        best.scroll = best.scroll < 0 ? figures.scroll : std::min(best.scroll, figures.scroll);
        mutool = mutool < 0 ? peer : std::min(mutool, peer);
    }
    const double paintTarget = kBaseMs + kMutoolFactor * mutool;
    const qint64 rss = peakRssKb();
    out << "PDF tab of " << kPages << " pages, best of " << kRuns << " runs\n";
    out << "  first page painted:      " << QString::number(best.firstPaint, 'f', 1) << " ms (target at most "
        << kBaseMs << " + " << kMutoolFactor << " x mutool draw of page 1, " << QString::number(mutool, 'f', 1)
        << " ms: " << QString::number(paintTarget, 'f', 1) << " ms): " << (best.firstPaint <= paintTarget ? "met" : "missed")
        << "\n";
    out << "  page " << kTarget + 1 << " painted after the jump: " << QString::number(best.scroll, 'f', 1)
        << " ms (target at most " << kScrollTargetMs << "): " << (best.scroll <= kScrollTargetMs ? "met" : "missed") << "\n";
    out << "  peak RSS:                " << rss / 1024 << " MB (target at most " << kRssTargetKb / 1024
        << "): " << (rss > 0 && rss <= kRssTargetKb ? "met" : "missed") << "\n";
    return 0;
}
