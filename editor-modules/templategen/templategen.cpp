// Draws the five page templates of the template chooser into PNG files and lists them in a Qt
// resource file. Usage: fennick_templategen <output folder>
// The sketches are shapes only (grey bars stand for text), so they need no font at build time.

#include "resourcefile.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// Size in pixels. The sketches use fixed coordinates made for it: their text spans x 22 to 179,
// which leaves 22 on either side of 201. A new size means new coordinates there.
const int kWidth = 201;
const int kHeight = 291;
const QColor kBorder(150, 150, 150);
const QColor kText(205, 205, 205);
const QColor kHeading(120, 120, 120);
const QColor kAccent(214, 58, 58);
const QColor kPicture(170, 200, 230);

using Sketch = void (*)(QPainter&);

struct Template
{
    const char* file; // below template_icons/; the second name's blank is part of it
    Sketch sketch;
};

void bar(QPainter& p, const QColor& color, qreal x, qreal y, qreal w, qreal h = 4)
{
    p.fillRect(QRectF(x, y, w, h), color);
}

// Grey lines of body text filling a column; the last line of the block is shorter.
void textBlock(QPainter& p, qreal x, qreal y, qreal w, int lines)
{
    // Lines start 9 apart and a bar is 4 high, leaving gaps of 5. A block of 24 lines from y 52
    // starts its last line at 259 and ends at 263.
    for (int i = 0; i < lines; ++i)
        bar(p, kText, x, y + i * 9, i == lines - 1 ? w * 0.6 : w);
}

void plainText(QPainter& p)
{
    bar(p, kHeading, 60, 28, 81, 7);
    textBlock(p, 22, 52, 157, 24);
}

// The columns run from 22 to 96 and from 105 to 179, so both outer edges match the heading's.
void twoColumns(QPainter& p)
{
    bar(p, kHeading, 22, 28, 157, 7);
    textBlock(p, 22, 52, 74, 24);
    textBlock(p, 105, 52, 74, 24);
}

void letter(QPainter& p)
{
    bar(p, kAccent, 40, 22, 121, 8);
    bar(p, kAccent, 22, 40, 157, 2);
    bar(p, kHeading, 60, 54, 81, 6);
    textBlock(p, 22, 74, 157, 18);
    p.setPen(QPen(kAccent, 2));
    p.setBrush(Qt::NoBrush);
    // The circle reaches up to about y 229 while the text ends at 231. They do not touch because
    // the last line is short: it stops near x 116, left of the circle's edge at about 119.
    p.drawEllipse(QPointF(140, 250), 20, 20);
}

void table(QPainter& p)
{
    bar(p, kHeading, 60, 28, 81, 7);
    p.setPen(QPen(kBorder, 1));
    const QRectF grid(22, 54, 157, 150);
    // Both loops include their upper bound, since n cells need n + 1 lines: 7 lines bound 6 rows
    // of 25, which fill the height of 150, and 5 lines bound 4 columns of 39.25.
    for (int row = 0; row <= 6; ++row)
        p.drawLine(QPointF(grid.left(), grid.top() + row * 25), QPointF(grid.right(), grid.top() + row * 25));
    for (int col = 0; col <= 4; ++col)
        p.drawLine(QPointF(grid.left() + col * grid.width() / 4, grid.top()),
                   QPointF(grid.left() + col * grid.width() / 4, grid.bottom()));
    textBlock(p, 22, 220, 157, 5);
}

void pictureAndText(QPainter& p)
{
    bar(p, kHeading, 60, 28, 81, 7);
    p.fillRect(QRectF(22, 52, 157, 100), kPicture);
    textBlock(p, 22, 168, 157, 11);
}

// Names and order must match the list in the template chooser, which finds a picture by path and
// announces it by position.
const Template kTemplates[] = {
    {"template_1.png", plainText},
    {"template_2 .png", twoColumns},
    {"template_3.png", letter},
    {"template_4.png", table},
    {"template_5.png", pictureAndText},
};

bool writeTemplate(const QDir& folder, const Template& page)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be painted first.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kBorder, 1));
        // The half-pixel offset centres the one-pixel pen on whole pixels: the left edge at 0.5
        // covers column 0, the right one at 200.5 covers column 200, the last.
        painter.drawRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1));
        page.sketch(painter);
    }
    return image.save(folder.filePath(QLatin1String(page.file)), "PNG");
}

QStringList templateFiles()
{
    QStringList files;
    // The folder here and the prefix main passes together form the chooser's paths, such as
    // ":/template_icon/template_icons/template_1.png".
    for (const Template& page : kTemplates)
        files << QStringLiteral("template_icons/") + QLatin1String(page.file);
    return files;
}

} // namespace

// Returns 2 for wrong usage and 1 when something cannot be written. The resource file comes last,
// so it is not written when a picture has failed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QDir folder(root.filePath(QStringLiteral("template_icons")));
    // mkpath also makes missing parents and succeeds if the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    for (const Template& page : kTemplates) {
        if (!writeTemplate(folder, page)) {
            std::fprintf(stderr, "cannot write template %s\n", page.file);
            return 1;
        }
    }
    if (!writeResourceFile(root, QStringLiteral("template_icons.qrc"), QStringLiteral("/template_icon"),
                           templateFiles())) {
        std::fprintf(stderr, "cannot write template_icons.qrc\n");
        return 1;
    }
    return 0;
}
