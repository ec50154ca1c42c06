// PdfToDocTransform on a generated 200-page PDF (working copy, every page rendered at scale 1 and
// written as PNG, one verification, the delegates), against "mutool draw -r 72 -o out%d.png" of
// the same file, which writes the same PNG files, in the same run. The best of five runs of each
// is compared; the target is at most 1.5 times mutool's time. The process's peak resident memory
// is printed after the transform's runs.

#include "PdfFixture.h"
#include "benchfigures.h"
#include "docdatadelegate.h"
#include "docpagedelegate.h"
#include "pdftodoctransform.h"

#include "CT_SealData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {
const int kPages = 200;
const int kRuns = 5;
const double kTargetFactor = 1.5;

// Milliseconds from startConvert to sigConverFinish with every page reported; -1 when it failed.
double transformAll(const QString& path)
{
    PdfToDocTransform transform;
    QEventLoop loop;
    DocDataDelegate* document = nullptr;
    int pages = 0;
    QObject::connect(&transform, &PdfToDocTransform::sigPageFinish, &loop, [&pages] { ++pages; });
    QObject::connect(&transform, &PdfToDocTransform::sigConverFinish, &loop, [&](DocDataDelegate* done) {
        document = done;
        loop.quit();
    });
    QObject::connect(&transform, &PdfToDocTransform::sigConvertFailed, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    transform.startConvert(path);
    loop.exec();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    const bool ok = document && pages == kPages;
    if (document) {
        for (int i = 0; i < document->getPageListCount(); ++i)
            qDeleteAll(document->getPage(i)->getCtSealData());
        delete document;
    }
    return ok ? elapsed : -1;
}

// Milliseconds of mutool writing every page at 72 dpi as PNG into folder; -1 when it failed.
double mutoolAll(const QString& path, const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const double elapsed = timedRun(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", folder + "/out%d.png", path});
    return QDir(folder).entryList(QDir::Files).size() == kPages ? elapsed : -1;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.pdf"));
    if (!dir.isValid() || !PdfFixture::writePages(path, kPages)) {
        out << "cannot write the PDF\n";
        return 1;
    }
    const qint64 before = peakRssKb();
    double ours = -1, theirs = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double a = transformAll(path);
        const double b = mutoolAll(path, dir.filePath(QStringLiteral("mutool")));
        if (a < 0 || b < 0) {
            out << "a run failed\n";
            return 1;
        }
        ours = ours < 0 ? a : std::min(ours, a);
        theirs = theirs < 0 ? b : std::min(theirs, b);
    }
    const double factor = ours / theirs;
    out << "PDF transform of " << kPages << " pages at scale 1 into PNG files, best of " << kRuns << " runs\n";
    out << "  PdfToDocTransform (copy, render, PNG, verify, delegates): " << QString::number(ours, 'f', 1) << " ms\n";
    out << "  mutool draw -r 72 -o out%d.png:                           " << QString::number(theirs, 'f', 1)
        << " ms\n";
    out << "  factor " << QString::number(factor, 'f', 2) << " (target at most " << kTargetFactor << "): "
        << (factor <= kTargetFactor ? "met" : "missed") << "\n";
    out << "  peak RSS " << peakRssKb() << " kB (" << before << " kB before the transform)\n";
    return 0;
}
