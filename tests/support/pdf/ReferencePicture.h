#ifndef REFERENCEPICTURE_H
#define REFERENCEPICTURE_H

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

// Reference pictures made independently of the reader: page geometry written as a PDF with
// `mutool create` and drawn by `mutool draw` at 96 dpi, and the comparison of a picture with one.
namespace ReferencePicture {

// Points of PDF user space for millimetres.
double pt(double mm);

// A one-page PDF of the size whose content stream is `content` (PDF operators, points, y up);
// `resources` holds mutool's resource lines ("%%Font F1 file.ttf\n", "%%Image Im1 file.png\n").
// Written into folder as name.pdf; false when mutool fails.
bool writePdf(const QString& folder, const QString& name, const QSizeF& pageMM, const QByteArray& resources,
              const QByteArray& content);
// The first page of a PDF drawn at 96 dpi; null when mutool fails.
QImage draw(const QString& pdf);

// The pixels of `picture` that no reference pixel within `radius` pixels matches within `tolerance`
// levels per channel, counted over the area both share, and the same the other way round: edges
// drawn with other anti-aliasing or rounding, or up to `radius` pixels apart, still match.
int mismatches(const QImage& picture, const QImage& reference, int tolerance, int radius);

} // namespace ReferencePicture

#endif
