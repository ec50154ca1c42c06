// A generated 500-page OFD package opened in a document tab, every page painted at 96 dpi into an
// image through the tab's scene, against MuPDF drawing the same pages from a vector PDF of the same
// content (the same characters in the same fonts at the same places, the same paths and pictures)
// at 96 dpi without encoding (`mutool draw -F pnm -r 96 -o /dev/null`), interleaved in the same run;
// best and median of three. The first page of both is compared, so that the peer is seen to draw
// the same page.

#include "CT_Font.h"
#include "CT_Layer.h"
#include "CT_Text.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "OFDParser.h"
#include "PackageFixture.h"
#include "Page.h"
#include "Pages.h"
#include "ReferencePicture.h"
#include "TabLoader.h"
#include "UnitTool.h"
#include "ZipTool.h"
#include "bareline.h"
#include "benchfigures.h"
#include "ofddrawdata.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdofdbaseitem.h"
#include "rdpageitem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
const int kPages = 500;
const int kRuns = 3;
const double kTargetFactor = 1.5;
const int kDpi = 96;
// As the reader's drawing tests compare with MuPDF: edges may differ by half a pixel's coverage.
const int kTolerance = 128;
const int kRadius = 2;

// Nanoseconds for painting every page; `checksum` keeps the work from being optimised away.
qint64 paintPages(RdDocScene& scene, int pages, quint64& checksum)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < pages; ++i) {
        const QImage image = scene.getPageImage(i);
        checksum += image.pixel(image.width() / 2, image.height() / 2);
    }
    return clock.nsecsElapsed();
}

// Nanoseconds of one mutool run over every page; -1 when it failed.
qint64 mutoolDraw(const QString& pdf)
{
    QProcess mutool;
    mutool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    mutool.start(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                            QStringLiteral("pnm"), QStringLiteral("-r"), QString::number(kDpi),
                                            QStringLiteral("-o"), QStringLiteral("/dev/null"), pdf});
    mutool.waitForFinished(-1);
    const qint64 elapsed = clock.nsecsElapsed();
    return mutool.exitStatus() == QProcess::NormalExit && mutool.exitCode() == 0 ? elapsed : -1;
}

// The paths and pictures of a page as its items hold them, drawn as the items draw them.
void drawShapes(QPainter& painter, const RdPageItem& page)
{
    for (const QGraphicsItem* child : page.childItems()) {
        const auto* item = dynamic_cast<const RdOfdBaseItem*>(child);
        const OfdDrawData* data = item ? item->drawData() : nullptr;
        if (!data || data->kind == OfdDrawData::Text)
            continue;
        painter.save();
        painter.translate(data->pos);
        painter.setTransform(data->transform, true);
        if (data->kind == OfdDrawData::Image) {
            painter.drawImage(data->transform.isIdentity() ? data->bounds : QRectF(0, 0, 1, 1), data->image);
        } else {
            if (data->fill)
                painter.fillPath(*data->path, data->fillColor);
            if (data->stroke)
                painter.strokePath(*data->path, data->pen);
        }
        painter.restore();
    }
}

// The characters of the page's text objects as text, in the fonts the reader lays them out in.
void drawTexts(QPainter& painter, const Page& page, const ID_Table& ids)
{
    for (const CT_Layer* layer : *page.Layers) {
        for (const CT_Text* text : *layer->TextObject) {
            const CT_Font* font = ids.getItem<CT_Font>(int(text->Font.id));
            const BareLine line = bareLine(*text, font ? font->FontName : QString());
            const QPointF origin(UnitTool::mmToPixel(text->Boundary.x), UnitTool::mmToPixel(text->Boundary.y));
            painter.setFont(line.font);
            painter.setPen(Qt::black);
            for (int i = 0; i < line.chars.size(); ++i)
                painter.drawText(origin + line.positions.at(i), line.chars.at(i));
        }
    }
}

// The same pages as a vector PDF at 96 units per inch.
bool writePeer(const QString& package, RdDocScene& scene, const QString& pdf)
{
    const QString folder = ZipTool().FilePathToFloderPath(package);
    ZipTool::extractDir(package, folder);
    const std::unique_ptr<OFD> root(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    ZipTool::deleteFolder(folder);
    if (!root || root->Documents->isEmpty())
        return false;
    const Document& document = *root->Documents->first();
    const QVector<Page*>& pages = *document.Pages->PageList;
    QPdfWriter writer(pdf);
    writer.setResolution(kDpi);
    QPainter painter;
    for (int i = 0; i < pages.size(); ++i) {
        const RdPageItem* item = scene.getPage(i);
        writer.setPageSize(QPageSize(QSizeF(item->width(), item->height()) * 72.0 / kDpi, QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
            return false;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, item->width(), item->height()), Qt::white);
        drawShapes(painter, *item);
        drawTexts(painter, *pages.at(i), *document.IDTable);
    }
    return painter.end();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("bench.ofd"));
    const QString pdf = dir.filePath(QStringLiteral("peer.pdf"));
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
    RdDocScene& scene = *tab.findChild<RdDocView*>()->getScene();
    const int pages = scene.getListPageItem().size();
    if (!writePeer(package, scene, pdf)) {
        out << "cannot write the vector PDF\n";
        return 1;
    }
    const QImage reference = ReferencePicture::draw(pdf);
    const int mismatches = ReferencePicture::mismatches(scene.getPageImage(0), reference, kTolerance, kRadius);

    quint64 checksum = 0;
    std::vector<double> ours;
    std::vector<double> mupdf;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(ms(paintPages(scene, pages, checksum)) / pages);
        const qint64 draw = mutoolDraw(pdf);
        if (draw < 0) {
            out << "mutool draw failed\n";
            return 1;
        }
        mupdf.push_back(ms(draw) / pages);
    }
    const double factor = median(ours) / median(mupdf);
    out << "pages: " << pages << " (loaded through the tab in " << ms(load) << " ms)\n"
        << "the peer's first page against the tab's: " << mismatches << " pixels differ beyond the drawing tests' tolerance\n"
        << "tab scene, 96 dpi images: best " << best(ours) << ", median " << median(ours) << " ms/page\n"
        << "mutool draw -F pnm -r 96 of the vector PDF: best " << best(mupdf) << ", median " << median(mupdf)
        << " ms/page\n"
        << "page painting <= " << kTargetFactor << " x mutool (" << factor << "): "
        << (factor <= kTargetFactor ? "met" : "NOT met") << "\n"
        << "peak RSS of this process " << peakRssKb() / 1024 << " MB; checksum " << checksum << "\n";
    return factor <= kTargetFactor ? 0 : 1;
}
