// The opening of a generated 200-page PDF through RdPdfOpening (working copy, document, page
// sizes) with every page rendered at scale 1 into an image by the tab's render worker on its own
// thread, and the verification on its own, against "mutool draw -o /dev/null" of the same file at
// the same resolution in the same run. The best of five runs of each is compared; the target is at
// most 1.2 times mutool's time. The same pages encrypted with AES-256 (qpdf, empty user password)
// are measured the same way.

#include "CT_SealData.h"
#include "PdfFixture.h"
#include "benchfigures.h"
#include "rdpdfopening.h"
#include "rdpdfrenderworker.h"
#include "rdpdfverificationthread.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>

namespace {
const int kPages = 200;
const int kRuns = 5;
const double kTargetFactor = 1.2;

// Every page of the opened document through a render worker; the count of images that arrived.
int renderAll(const RdPdfOpening& opening)
{
    QThread thread;
    RdPdfRenderWorker worker(opening.document().context(), opening.document().document());
    worker.moveToThread(&thread);
    QEventLoop loop;
    int pages = 0;
    int arrived = 0;
    QObject::connect(&worker, &RdPdfRenderWorker::rendered, &loop,
                     [&](int, double, int, const QImage& image) {
                         pages += image.isNull() ? 0 : 1;
                         if (++arrived == kPages)
                             loop.quit();
                     }, Qt::QueuedConnection);
    thread.start();
    QVector<RdPdfRenderWorker::Job> jobs;
    for (int i = 0; i < kPages; ++i)
        jobs.append({i, 1.0, RdPdfRenderWorker::Page});
    worker.setJobs(jobs);
    loop.exec();
    thread.quit();
    thread.wait();
    return pages;
}

// Milliseconds of one opening with every page rendered and the signatures verified; -1 when it
// failed.
double openAll(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    RdPdfOpening opening;
    if (!opening.open(path))
        return -1;
    RdPdfVerificationThread verification(opening.document().context(), opening.workingCopy(),
                                         opening.document().pageCount());
    verification.start();
    const int pages = renderAll(opening);
    verification.wait();
    qDeleteAll(verification.takeRecords());
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return pages == kPages ? elapsed : -1;
}

// Milliseconds of mutool rendering every page at 72 dpi in RGB; -1 when it failed.
double mutoolAll(const QString& path)
{
    return timedRun(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm", "-o", "/dev/null", path});
}

// The best of the runs of both on the file, printed; false when a run failed.
bool compare(QTextStream& out, const QString& path, const QString& label)
{
    double ours = -1, theirs = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double a = openAll(path);
        const double b = mutoolAll(path);
        if (a < 0 || b < 0) {
            out << "a run failed\n";
            return false;
        }
        ours = ours < 0 ? a : std::min(ours, a);
        theirs = theirs < 0 ? b : std::min(theirs, b);
    }
    const double factor = ours / theirs;
    out << "PDF opening of " << kPages << " pages" << label << " at scale 1, best of " << kRuns << " runs\n";
    out << "  RdPdfOpening (copy, render worker, verify):  " << QString::number(ours, 'f', 1) << " ms\n";
    out << "  mutool draw -r 72 -o /dev/null:              " << QString::number(theirs, 'f', 1) << " ms\n";
    out << "  factor " << QString::number(factor, 'f', 2) << " (target at most " << kTargetFactor << "): "
        << (factor <= kTargetFactor ? "met" : "missed") << "\n";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    const QString encrypted = dir.filePath(QStringLiteral("pages-aes256.pdf"));
    if (!dir.isValid() || !PdfFixture::writePages(path, kPages)) {
        out << "cannot write the PDF\n";
        return 1;
    }
    if (timedRun(QStringLiteral("qpdf"), {"--encrypt", "", "owner", "256", "--", path, encrypted}) < 0) {
        out << "cannot encrypt the PDF\n";
        return 1;
    }
    return compare(out, path, QString()) && compare(out, encrypted, QStringLiteral(", AES-256")) ? 0 : 1;
}
