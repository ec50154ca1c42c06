/*
 * Turns a table into a picture in the OFD model. buildTable stores its four arguments in members
 * and hands over to saveAsImage, which reads them, so saveAsImage must not be called on its own
 * first. The page renders the frame's area, the picture goes to disk, and then an image object on
 * the layer and a media entry in the document resources are linked by ID. The converter supplies
 * both the working folder and the resource list, so it must already have a passage and a document
 * under construction.
 */
#include "buildtexttable.h"

#include "doc_ofdconvertor.h"
#include "docblock.h"
#include "docpage.h"
#include "docpassage.h"
#include "doctable.h"

#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "ID_Table.h"
#include "Res.h"
#include "UnitTool.h"
#include "WritingFileException.h"

#include <QDir>
#include <QImage>
#include <QUuid>

namespace {
const double kGrabMargin = 4.0;
const double kBorderWidth = 0.18;

// Six significant digits at most, without trailing zeros: 10.0 becomes "10" and 0.1234567 becomes
// "0.123457".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

CT_Path* borderPath(double x0, double y0, double x1, double y1)
{
    auto* path = new CT_Path(QString(""), false, false, QStringLiteral("NonZero"));
    path->Stroke = true;
    path->Fill = true;
    path->LineWidth = kBorderWidth;
    path->AbbreviatedData = QStringLiteral("M %1 %2 L %3 %4 C").arg(number(x0), number(y0), number(x1), number(y1));
    return path;
}
}

BuildTextTable::BuildTextTable()
{
    for (int i = 0; i < 3; ++i)
        borderPaths.append(borderPath(10, 10 + 5 * i, 20, 20 + 5 * i));
    for (int i = 0; i < 3; ++i)
        borderPaths.append(borderPath(10 + 5 * i, 10, 20 + 5 * i, 35));
}

BuildTextTable::~BuildTextTable()
{
    qDeleteAll(borderPaths);
}

void BuildTextTable::buildTable(DocTable* table, CT_Layer* layer, ID_Table* idTable, Doc_OFDConvertor* convertor)
{
    docTable = table;
    ctLayer = layer;
    this->idTable = idTable;
    this->convertor = convertor;
    saveAsImage();
}

// The picture is saved before any object is made, so that a failure leaves nothing behind.
void BuildTextTable::saveAsImage()
{
    const DocBlock* frame = docTable->getBlock();
    const double px = frame->pos().x();
    const double py = frame->pos().y();
    const double w = frame->size().width();
    const double h = frame->size().height();
    // A fresh name for each call keeps two tables, or two conversions into the same folder, from
    // overwriting each other's pictures.
    const QString name = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".jpg");
    const QString folder = convertor->getPassage()->getCurrTempPath() + QStringLiteral("/Doc_0/Res/");
    if (!QDir().mkpath(folder))
        throw WritingFileException(QStringLiteral("can't mkPath: ") + folder);
    // int() cuts fractions off, and the margin makes up for it: a frame at x 10.7 with width 100.5
    // ends at 111.2, while the area starts at 10, is 104 wide and so reaches 114.
    const QRect area(int(px), int(py), int(w + kGrabMargin), int(h + kGrabMargin));
    const QImage picture = docTable->getPage()->renderArea(area);
    if (!picture.save(folder + name, "JPEG", 100))
        throw WritingFileException(QStringLiteral("Cannot save the table picture ") + folder + name);
    auto* image = new CT_Image(0, nullptr, 0);
    ctLayer->getImageObject()->append(image);
    image->setID(ST_ID(idTable->nextFreeId(), false), idTable);
    auto* media = new CT_MultiMedia;
    convertor->getDocumentRes()->MultiMedias->append(media);
    media->setID(ST_ID(idTable->nextFreeId(), false), idTable);
    // The media entry must have its ID by now, since the image finds its picture through this
    // value alone.
    image->ResourceID = media->ID;
    media->Type = QStringLiteral("Image");
    media->Format = QStringLiteral("JPEG");
    media->MediaFile = name;
    // The box the picture covers, so that it is drawn at its own size.
    image->Boundary = ST_Box(UnitTool::pixelToMM(area.x()), UnitTool::pixelToMM(area.y()),
                             UnitTool::pixelToMM(area.width()), UnitTool::pixelToMM(area.height()));
}
