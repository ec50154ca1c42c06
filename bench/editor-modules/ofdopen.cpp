// A generated 200-page OFD package opened as an editable document: extracted, parsed and converted
// by OFD_DocConvertor::ofd_to_doc (every page painted into a page image and written as PNG, with its
// snapshot), against the same run's peer: the reader's whole load of the package through RdParseOfd,
// plus Qt writing 200 page-size PNG pictures of the first page's content, the file work the
// conversion cannot avoid. Each phase runs in a fresh process, so that its peak memory is its own.

#include "benchfigures.h"
#include "benchphase.h"

#include "docpassage.h"
#include "ofd_docconvertor.h"
#include "ofddrawdata.h"
#include "rdofdrecordpainter.h"

#include "OFD.h"
#include "OFDParser.h"
#include "PackageFixture.h"
#include "WorkRoot.h"
#include "ZipTool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const int kPages = 200;
const int kRuns = 3;
const double kMaxFactor = 2.0;
const double kMaxRssMb = 1024;
const char kOpenPhase[] = "open";
const char kPeerPhase[] = "peer";

// Milliseconds, peak RSS in kB and the pages converted.
QString openPhase(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    const QString folder = ZipTool().FilePathToFloderPath(file);
    ZipTool::extractDir(file, folder);
    QSharedPointer<OFD> model(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    if (!model)
        return QString();
    OFD_DocConvertor convertor;
    std::unique_ptr<DocPassage> passage(convertor.ofd_to_doc(model));
    model.reset();
    const qint64 total = clock.nsecsElapsed();
    const int pages = passage->getPages()->size();
    const QString images = passage->getPageImgPath();
    passage.reset();
    WorkRoot::removePath(images);
    ZipTool::deleteFolder(folder);
    return QStringLiteral("%1 %2 %3").arg(ms(total)).arg(peakRssKb()).arg(pages);
}

QImage firstPagePicture(const DeliveredLoad& delivered)
{
    QImage image(delivered.firstPageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const OfdDrawData* data : delivered.records.value(0)) {
        QPainter painter(&image);
        painter.translate(data->pos);
        RdOfdRecordPainter::paint(&painter, *data);
    }
    return image;
}

// Milliseconds of the load and of the writes, peak RSS in kB and the pages delivered.
QString peerPhase(const QString& file)
{
    DeliveredLoad delivered;
    const qint64 loaded = delivered.run(file);
    if (delivered.records.size() != kPages)
        return QString();
    const QImage picture = firstPagePicture(delivered);
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kPages; ++i) {
        if (!picture.save(dir.filePath(QStringLiteral("%1.png").arg(i))))
            return QString();
    }
    const qint64 written = clock.nsecsElapsed();
    return QStringLiteral("%1 %2 %3 %4").arg(ms(loaded)).arg(ms(written)).arg(peakRssKb()).arg(delivered.records.size());
}

int childPhase(const QString& phase, const QString& file, const QString& resultFile)
{
    qInstallMessageHandler(quietDebug);
    return writeFigures(phase == QLatin1String(kOpenPhase) ? openPhase(file) : peerPhase(file), resultFile);
}

int benchmark()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("generated.ofd"));
    if (!PackageFixture::writeZip(file, PackageFixture::generated(kPages))) {
        fprintf(stderr, "cannot write the package\n");
        return 1;
    }
    const QString result = dir.filePath(QStringLiteral("result"));
    std::vector<double> open, loaded, written, peer;
    double rssMb = 0;
    for (int run = 0; run < kRuns; ++run) {
        const QList<double> ours = runPhase(kOpenPhase, file, result);
        const QList<double> theirs = runPhase(kPeerPhase, file, result);
        if (ours.size() != 3 || int(ours.at(2)) != kPages || theirs.size() != 4) {
            fprintf(stderr, "a run failed\n");
            return 1;
        }
        open.push_back(ours.at(0));
        rssMb = std::max(rssMb, ours.at(1) / 1024);
        loaded.push_back(theirs.at(0));
        written.push_back(theirs.at(1));
        peer.push_back(theirs.at(0) + theirs.at(1));
    }
    const double factor = median(open) / median(peer);
    const bool fast = factor <= kMaxFactor;
    const bool small = rssMb < kMaxRssMb;
    QTextStream out(stdout);
    out << "package: " << kPages << " pages; " << kRuns << " runs, each phase in a fresh process\n";
    out << "opened as an editable document (extract, parse, ofd_to_doc): median " << QString::number(median(open), 'f', 0)
        << " ms, peak RSS " << QString::number(rssMb, 'f', 0) << " MB\n";
    out << "  peer: the reader's whole load, median " << QString::number(median(loaded), 'f', 0) << " ms, plus "
        << kPages << " page-size PNGs written by Qt, median " << QString::number(median(written), 'f', 0)
        << " ms: median " << QString::number(median(peer), 'f', 0) << " ms\n";
    out << "  factor " << QString::number(factor, 'f', 2) << ", at most " << kMaxFactor << ": "
        << (fast ? "met" : "MISSED") << "; peak RSS under " << kMaxRssMb << " MB: " << (small ? "met" : "MISSED") << "\n";
    return fast && small ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String(kPhaseFlag))
        return childPhase(args.at(2), args.at(3), args.at(4));
    return benchmark();
}
