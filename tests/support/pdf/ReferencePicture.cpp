/*
 * Turns page content into a PDF and a PDF into a PNG by running mutool, then compares pictures
 * pixel by pixel. Both pictures are flattened on white and searched in both directions, with a
 * tolerance for colour and for position.
 */
#include "ReferencePicture.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStringList>

#include <cstdlib>

namespace {
// Limit for one mutool run, in milliseconds; a run that takes longer counts as failed.
const int kToolMs = 60000;

bool run(const QStringList& arguments)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), arguments);
    return mutool.waitForFinished(kToolMs) && mutool.exitStatus() == QProcess::NormalExit && mutool.exitCode() == 0;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Pixels of `a` without a match in their neighbourhood in `b`.
int oneWay(const QImage& a, const QImage& b, const QSize& area, int tolerance, int radius)
{
    int count = 0;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QRgb pixel = a.pixel(x, y);
            bool matched = false;
            // Searches a square of 2 * radius + 1 pixels a side, 9 candidates for radius 1, and
            // stops at the first match. Neighbours outside the shared area never match.
            for (int dy = -radius; dy <= radius && !matched; ++dy) {
                for (int dx = -radius; dx <= radius && !matched; ++dx) {
                    const int bx = x + dx;
                    const int by = y + dy;
                    matched = bx >= 0 && by >= 0 && bx < area.width() && by < area.height()
                              && near(pixel, b.pixel(bx, by), tolerance);
                }
            }
            count += matched ? 0 : 1;
        }
    }
    return count;
}

// Opaque RGB over white, as paper shows it.
QImage onWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}
}

// An inch is 25.4 mm or 72 points, so 210 mm gives about 595.28.
double ReferencePicture::pt(double mm)
{
    return mm * 72 / 25.4;
}

bool ReferencePicture::writePdf(const QString& folder, const QString& name, const QSizeF& pageMM,
                                const QByteArray& resources, const QByteArray& content)
{
    const QString source = QDir(folder).filePath(name + QStringLiteral(".txt"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("%%MediaBox 0 0 %1 %2\n").arg(pt(pageMM.width())).arg(pt(pageMM.height())).toUtf8());
    file.write(resources);
    file.write(content);
    // Closing flushes the text to disk before mutool reads it.
    file.close();
    return run({QStringLiteral("create"), QStringLiteral("-o"), QDir(folder).filePath(name + QStringLiteral(".pdf")),
                source});
}

QImage ReferencePicture::draw(const QString& pdf)
{
    // The picture lands beside the PDF: page.pdf gives page.pdf.png.
    const QString png = pdf + QStringLiteral(".png");
    if (!run({QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("96"),
              QStringLiteral("-o"), png, pdf, QStringLiteral("1")}))
        return QImage();
    return QImage(png);
}

int ReferencePicture::mismatches(const QImage& picture, const QImage& reference, int tolerance, int radius)
{
    const QImage a = onWhite(picture);
    const QImage b = onWhite(reference);
    const QSize area = a.size().boundedTo(b.size());
    // One direction is not enough. A lone black dot in b over a white a is missed from a's side at
    // radius 1, since each white pixel finds a white neighbour, but b's side counts it.
    return oneWay(a, b, area, tolerance, radius) + oneWay(b, a, area, tolerance, radius);
}
