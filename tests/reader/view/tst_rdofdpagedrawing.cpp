// OFD pages as other producers write them (templates, object matrices, runs placed by both spacing
// lists, page blocks, clips, fill rules), drawn by the page items and the printout, against the same
// geometry written as a PDF and drawn by mutool at 96 dpi.

#include "LoadRecorder.h"
#include "PackageFixture.h"
#include "ReferencePicture.h"
#include "TabLoader.h"
#include "UnitTool.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rdpageitem.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using ReferencePicture::pt;

const QSizeF kA4(210, 297);
const QString kFontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
// An edge pixel may be half covered in one picture and not at all in the other, and lie two pixels
// off: the reader rounds every coordinate to whole pixels, MuPDF snaps rectangles to its own grid.
const int kTolerance = 128;
const int kRadius = 2;
// Pixels allowed to miss that, for glyph outlines that Qt and MuPDF rasterise apart.
const int kAllowedMismatches = 10;

const QString kResources = QStringLiteral(
    "<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>"
    "<ofd:MultiMedias><ofd:MultiMedia ID=\"2\" Type=\"Image\"><ofd:MediaFile>halves.png</ofd:MediaFile>"
    "</ofd:MultiMedia></ofd:MultiMedias>");

// The reference draws in millimetres with y down, as OFD does.
QByteArray pdfPage(const QByteArray& content)
{
    return QStringLiteral("q %1 0 0 %2 0 %3 cm 2 J 2 j\n").arg(pt(1)).arg(-pt(1)).arg(pt(kA4.height())).toUtf8()
           + content + "Q\n";
}

// Abbreviated path data in PDF path operators.
QByteArray pdfPath(const QString& data)
{
    QByteArray out;
    QStringList numbers;
    QString command;
    const auto flush = [&]() {
        if (command == QLatin1String("M"))
            out += numbers.join(' ').toUtf8() + " m ";
        else if (command == QLatin1String("L"))
            out += numbers.join(' ').toUtf8() + " l ";
        else if (command == QLatin1String("B"))
            out += numbers.join(' ').toUtf8() + " c ";
        else if (command == QLatin1String("C"))
            out += "h ";
        numbers.clear();
    };
    for (const QString& token : data.split(' ', Qt::SkipEmptyParts)) {
        if (token.at(0).isLetter()) {
            flush();
            command = token;
        } else {
            numbers << token;
        }
    }
    flush();
    return out;
}

// Characters at object-space points, each with the font at `size`.
QByteArray pdfGlyphs(const QString& text, const QList<QPointF>& at, double size)
{
    QByteArray out = "0 g BT /F1 1 Tf ";
    for (int i = 0; i < text.size(); ++i) {
        const QByteArray c = text.mid(i, 1).toLatin1();
        out += QStringLiteral("%1 0 0 %2 %3 %4 Tm ").arg(size).arg(-size).arg(at.at(i).x()).arg(at.at(i).y()).toUtf8()
               + "(" + (c == "(" || c == ")" ? "\\" + c : c) + ") Tj ";
    }
    return out + "ET\n";
}

QString circle(double cx, double cy, double r)
{
    const double k = 0.5523 * r;
    return QStringLiteral("M %1 %2 B %1 %3 %4 %5 %6 %5 B %7 %5 %8 %3 %8 %2 B %8 %9 %7 %10 %6 %10 B %4 %10 %1 %9 %1 %2 C")
        .arg(cx + r).arg(cy).arg(cy + k).arg(cx + k).arg(cy + r).arg(cx).arg(cx - k).arg(cx - r).arg(cy - k)
        .arg(cy - r);
}

QByteArray paintOperator(const QByteArray& paint)
{
    return paint.endsWith("rg") ? "f" : "S";
}

// An object in both forms: OFD XML and the PDF operators that draw the same.
struct Figure
{
    QString ofd;
    QByteArray pdf;
};

Figure pathFigure(const QString& boundary, const QString& attributes, const QString& data, const QByteArray& paint,
                  const QString& inner = QString())
{
    const QStringList box = boundary.split(' ');
    return {QStringLiteral("<ofd:PathObject Boundary=\"%1\" %2>%3<ofd:AbbreviatedData>%4</ofd:AbbreviatedData>"
                           "</ofd:PathObject>\n")
                .arg(boundary, attributes, inner, data),
            QStringLiteral("q 1 0 0 1 %1 %2 cm ").arg(box.at(0), box.at(1)).toUtf8() + paint + " " + pdfPath(data)
                + paintOperator(paint) + " Q\n"};
}

QList<QPointF> advance(double x, double y, const QList<QPointF>& steps)
{
    QList<QPointF> points{{x, y}};
    for (const QPointF& step : steps)
        points << points.last() + step;
    return points;
}

// Matrices, both spacing lists, blanks in a spacing list, nested page blocks, a clip, fill rules,
// an image with a matrix and a figure reaching 50 mm past the page.
void geometryPage(QString& layers, QByteArray& pdf)
{
    QString ofd;
    // A text at Size 10 whose matrix makes it 3.528 mm high.
    ofd += "<ofd:TextObject Boundary=\"10 20 100 20\" Font=\"1\" Size=\"10\" CTM=\"0.3528 0 0 0.3528 10 20\">"
           "<ofd:FillColor Value=\"0 0 0\"/><ofd:TextCode X=\"0\" Y=\"20\" DeltaX=\"7 7 7 7\">AB-CD</ofd:TextCode>"
           "</ofd:TextObject>\n";
    pdf += "q 1 0 0 1 10 20 cm 0.3528 0 0 0.3528 10 20 cm "
           + pdfGlyphs("AB-CD", advance(0, 20, {{7, 0}, {7, 0}, {7, 0}, {7, 0}}), 10) + "Q\n";
    // Both lists; then a block of four lines of two.
    ofd += "<ofd:TextObject Boundary=\"10 60 80 30\" Font=\"1\" Size=\"4\"><ofd:FillColor Value=\"0 0 0\"/>"
           "<ofd:TextCode X=\"0\" Y=\"5\" DeltaX=\"5 5 5\" DeltaY=\"0 4 0\">ABCD</ofd:TextCode>"
           "<ofd:TextCode X=\"40\" Y=\"5\" DeltaX=\"4 -4 4 -4 4 -4 4\" DeltaY=\"0 5 0 5 0 5 0\">01&lt;&gt;+-*/</ofd:TextCode>"
           "</ofd:TextObject>\n";
    pdf += "q 1 0 0 1 10 60 cm " + pdfGlyphs("ABCD", advance(0, 5, {{5, 0}, {5, 4}, {5, 0}}), 4)
           + pdfGlyphs("01<>+-*/", advance(40, 5, {{4, 0}, {-4, 5}, {4, 0}, {-4, 5}, {4, 0}, {-4, 5}, {4, 0}}), 4)
           + "Q\n";
    // Two blanks in a row inside a spacing list, in text that two nested page blocks hold.
    const QList<QPointF> repeated = advance(0, 5, {{1.5875, 0}, {1.5875, 0}, {1.5875, 0}, {1.5875, 0}, {3.175, 0}});
    const QString blocks = QStringLiteral(
        "<ofd:PageBlock><ofd:PageBlock><ofd:TextObject Boundary=\"10 100 80 20\" Font=\"1\" Size=\"4\">"
        "<ofd:FillColor Value=\"0 0 0\"/><ofd:TextCode X=\"0\" Y=\"5\" DeltaX=\"g 4 1.5875  3.175\">a,b,cM</ofd:TextCode>"
        "</ofd:TextObject></ofd:PageBlock></ofd:PageBlock>\n");
    pdf += "q 1 0 0 1 10 100 cm " + pdfGlyphs("a,b,cM", repeated, 4) + "Q\n";
    // A turned path.
    Figure turned = pathFigure("120 20 60 60", "Fill=\"true\" CTM=\"0.7071 0.7071 -0.7071 0.7071 30 10\"",
                                     "M 0 0 L 20 0 L 20 10 L 0 10 C", "0 0.50196 0 rg",
                                     "<ofd:FillColor Value=\"0 128 0\"/>");
    ofd += turned.ofd;
    pdf += turned.pdf.replace("cm 0 0.50196", "cm 0.7071 0.7071 -0.7071 0.7071 30 10 cm 0 0.50196");
    // A square clipped to its top-left quarter.
    ofd += "<ofd:PathObject Boundary=\"20 120 60 60\" Fill=\"true\"><ofd:FillColor Value=\"255 0 0\"/>"
           "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary=\"0 0 30 30\"><ofd:AbbreviatedData>M 0 0 L 30 0 L 30 30 "
           "L 0 30 C</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip></ofd:Clips>"
           "<ofd:AbbreviatedData>M 0 0 L 60 0 L 60 60 L 0 60 C</ofd:AbbreviatedData></ofd:PathObject>\n";
    pdf += "q 1 0 0 1 20 120 cm 0 0 30 30 re W n 1 0 0 rg 0 0 60 60 re f Q\n";
    // Rings: even-odd leaves the hole, non-zero fills it.
    const QString ring = circle(15, 15, 15) + " " + circle(15, 15, 7);
    for (const auto& [x, rule, op] : {std::make_tuple(100, QStringLiteral("Even-Odd"), QByteArray("f*")),
                                      std::make_tuple(140, QStringLiteral("NonZero"), QByteArray("f"))}) {
        ofd += QStringLiteral("<ofd:PathObject Boundary=\"%1 130 30 30\" Fill=\"true\" Rule=\"%2\">"
                              "<ofd:FillColor Value=\"0 0 255\"/><ofd:AbbreviatedData>%3</ofd:AbbreviatedData>"
                              "</ofd:PathObject>\n")
                   .arg(x)
                   .arg(rule, ring);
        pdf += QStringLiteral("q 1 0 0 1 %1 130 cm 0 0 1 rg ").arg(x).toUtf8() + pdfPath(ring) + op + " Q\n";
    }
    // A picture of two halves in the 30 x 20 mm square its matrix gives.
    ofd += "<ofd:ImageObject Boundary=\"120 190 60 40\" ResourceID=\"2\" CTM=\"30 0 0 20 10 5\"/>\n";
    pdf += "q 1 0 0 1 120 190 cm 30 0 0 20 10 5 cm 1 0 0 -1 0 1 cm /Im1 Do Q\n";
    // Past the page's right edge.
    ofd += "<ofd:PathObject Boundary=\"180 250 80 20\" Fill=\"true\"><ofd:FillColor Value=\"0 0 0\"/>"
           "<ofd:AbbreviatedData>M 0 0 L 80 0 L 80 20 L 0 20 C</ofd:AbbreviatedData></ofd:PathObject>\n";
    pdf += "q 1 0 0 1 180 250 cm 0 g 0 0 80 20 re f Q\n";
    layers = "<ofd:Layer ID=\"100\">" + ofd + blocks + "</ofd:Layer>";
}

// A form in the background template, a mark in the foreground one, and page content between them.
void templatePage(QString& background, QString& foreground, QString& body, QByteArray& pdf)
{
    const Figure frame = pathFigure("10 10 190 120", "Stroke=\"true\" LineWidth=\"0.5\"",
                                    "M 0 0 L 190 0 L 190 120 L 0 120 C", "0 0 0 RG 0.5 w");
    const Figure rule = pathFigure("10 40 190 1", "Stroke=\"true\" LineWidth=\"0.5\"", "M 0 0 L 190 0",
                                   "0 0 0 RG 0.5 w");
    const QString label = "<ofd:TextObject Boundary=\"15 15 60 10\" Font=\"1\" Size=\"5\"><ofd:FillColor Value=\"0 0 0\"/>"
                          "<ofd:TextCode X=\"0\" Y=\"6\" DeltaX=\"3.5 3.5 3.5\">No.:</ofd:TextCode></ofd:TextObject>";
    background = "<ofd:Layer ID=\"200\">" + frame.ofd + rule.ofd + label + "</ofd:Layer>";
    const Figure box = pathFigure("100 30 60 30", "Fill=\"true\"", "M 0 0 L 60 0 L 60 30 L 0 30 C", "0 0 1 rg",
                                  "<ofd:FillColor Value=\"0 0 255\"/>");
    body = "<ofd:Layer ID=\"300\">" + box.ofd + "</ofd:Layer>";
    const Figure mark = pathFigure("140 40 40 40", "Fill=\"true\"", circle(20, 20, 20), "1 0 0 rg",
                                   "<ofd:FillColor Value=\"255 0 0\"/>");
    foreground = "<ofd:Layer ID=\"400\" Type=\"Foreground\">" + mark.ofd + "</ofd:Layer>";
    pdf = frame.pdf + rule.pdf + "q 1 0 0 1 15 15 cm " + pdfGlyphs("No.:", advance(0, 6, {{3.5, 0}, {3.5, 0}, {3.5, 0}}), 5)
          + "Q\n" + box.pdf + mark.pdf;
}

QImage halves()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(30, 0, 30, 40, Qt::blue);
    return image;
}

QString fileOf(const QTemporaryDir& dir, const QString& name, const PackageFixture::Files& files)
{
    const QString path = dir.filePath(name);
    return PackageFixture::writeZip(path, files) ? path : QString();
}

QImage pageItemPicture(const QString& package, QImage* beyond = nullptr)
{
    RdDocScene scene;
    if (!loadSinglePage(package, scene))
        return QImage();
    if (beyond) {
        // The strip right of the page, in scene coordinates.
        const QRectF page = scene.getPage(0)->sceneBoundingRect();
        *beyond = QImage(200, int(page.height()), QImage::Format_ARGB32_Premultiplied);
        beyond->fill(Qt::transparent);
        QPainter painter(beyond);
        scene.render(&painter, QRectF(beyond->rect()), QRectF(page.right(), page.top(), 200, page.height()));
    }
    return scene.getPageImage(0);
}

QImage printoutPicture(const QString& package, const QString& pdf)
{
    RdCenterWidget tab;
    if (!loadIntoTab(tab, package))
        return QImage();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setFullPage(true);
    return tab.printTo(printer) ? ReferencePicture::draw(pdf) : QImage();
}

bool transparentOnly(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}
}

class TestRdOfdPageDrawing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();

private:
    QTemporaryDir m_dir;
};

void TestRdOfdPageDrawing::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(kFontFile), "the reference font (fonts-dejavu-core) is missing");
    QVERIFY(halves().save(m_dir.filePath("halves.png")));
}

void TestRdOfdPageDrawing::matchesReference_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("printout");
    for (const bool printout : {false, true}) {
        const char* kind = printout ? "printout" : "page item";
        QTest::addRow("geometry, %s", kind) << "geometry" << printout;
        QTest::addRow("templates, %s", kind) << "templates" << printout;
    }
}

void TestRdOfdPageDrawing::matchesReference()
{
    QFETCH(QString, name);
    QFETCH(bool, printout);
    QString layers;
    QByteArray content;
    PackageFixture::Files files;
    if (name == QLatin1String("geometry")) {
        geometryPage(layers, content);
        files = PackageFixture::onePage(kResources, layers);
    } else {
        QString background;
        QString foreground;
        templatePage(background, foreground, layers, content);
        files = PackageFixture::withTemplates(PackageFixture::onePage(kResources, layers), background, foreground);
    }
    QFile picture(m_dir.filePath("halves.png"));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    files["Doc_0/Res/halves.png"] = picture.readAll();
    const QByteArray resources = "%%Font F1 " + kFontFile.toUtf8() + "\n%%Image Im1 " + m_dir.filePath("halves.png").toUtf8() + "\n";
    QVERIFY(ReferencePicture::writePdf(m_dir.path(), name, kA4, resources, pdfPage(content)));
    const QImage reference = ReferencePicture::draw(m_dir.filePath(name + ".pdf"));
    QVERIFY(!reference.isNull());

    const QString package = fileOf(m_dir, name + ".ofd", files);
    QImage beyond;
    const QImage drawn = printout ? printoutPicture(package, m_dir.filePath(name + "-printout.pdf"))
                                  : pageItemPicture(package, &beyond);
    QVERIFY(!drawn.isNull());
    const int mismatches = ReferencePicture::mismatches(drawn, reference, kTolerance, kRadius);
    qInfo() << mismatches << "pixels differ";
    if (mismatches > kAllowedMismatches) {
        drawn.save(m_dir.filePath(name + (printout ? "-printout.png" : "-drawn.png")));
        m_dir.setAutoRemove(false);
    }
    QVERIFY2(mismatches <= kAllowedMismatches,
             qPrintable(QString("%1 pixels differ; pictures in %2").arg(mismatches).arg(m_dir.path())));
    if (!printout)
        QVERIFY(transparentOnly(beyond));
}

QTEST_MAIN(TestRdOfdPageDrawing)
#include "tst_rdofdpagedrawing.moc"
