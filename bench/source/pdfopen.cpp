// The opening of a generated 200-page PDF through RdPdfOpening (working copy, document, every page
// rendered at scale 1 into an image, one verification, the page holders), against
// "mutool draw -o /dev/null" of the same file at the same resolution in the same run. The best of
// five runs of each is compared; the target is at most 1.2 times mutool's time. The same pages
// encrypted with AES-256 (qpdf, empty user password) are measured the same way.

#include "PdfFixture.h"
#include "benchfigures.h"
#include "rdpdfopening.h"
#include "rdpkidelegate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {
const int kPages = 200;
const int kRuns = 5;
const double kTargetFactor = 1.2;

// Milliseconds of one opening with every page rendered; -1 when it failed.
double openAll(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    RdPdfOpening opening;
    int pages = 0;
    const bool ok = opening.open(path) && opening.loadPages([&pages](int, const QImage& image, RdPkiDelegate* holder) {
        pages += image.isNull() ? 0 : 1;
        delete holder;
    });
    const double elapsed = timer.nsecsElapsed() / 1e6;
    return ok && pages == kPages ? elapsed : -1;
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
    out << "  RdPdfOpening (copy, render, verify, holders): " << QString::number(ours, 'f', 1) << " ms\n";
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
