#include "docimageblock.h"

#include "UnitTool.h"
#include "docblock.h"
#include "imagepropertiesdialog.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QUuid>

#include <cmath>

namespace {
const int kQuality = 100;
const int kFocusLineWidth = 3;

bool isJpegName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// JPEG has no transparency: what shows through is laid on white, not left black.
QImage onWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}
}

DocImageBlock::DocImageBlock(QWidget* parent)
    : QLabel(parent)
{
    setScaledContents(true);
    setMinimumSize(5, 5);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    initMenu();
}

DocImageBlock::~DocImageBlock() = default;

void DocImageBlock::initMenu()
{
    menu = new QMenu(QStringLiteral("图片模块"), this);
    changeImageAction = new QAction(QStringLiteral("更改图片"), this);
    propertiesAction = new QAction(QStringLiteral("图片属性"), this);
    connect(changeImageAction, &QAction::triggered, this, &DocImageBlock::changeImage);
    connect(propertiesAction, &QAction::triggered, this, &DocImageBlock::setImageProperties);
    menu->addActions({changeImageAction, propertiesAction});
}

void DocImageBlock::setRatio(double width, double height)
{
    // A picture that did not load, or a zero height, has no ratio to keep.
    const double next = width / height;
    if (width > 0 && height > 0 && std::isfinite(next))
        ratio = next;
}

void DocImageBlock::setImage(QPixmap& pixmap)
{
    realWidth = UnitTool::pixelToMM(pixmap.width());
    realHeight = UnitTool::pixelToMM(pixmap.height());
    setRatio(realWidth, realHeight);
    setPixmap(pixmap);
}

void DocImageBlock::setImage(QString filePath)
{
    QPixmap pixmap(filePath);
    fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    setImage(pixmap);
}

void DocImageBlock::setFileName(QString fileName)
{
    this->fileName = fileName;
}

QString DocImageBlock::getFileName()
{
    if (fileName.isEmpty())
        fileName = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".jpg");
    return fileName;
}

bool DocImageBlock::saveImage(QString path)
{
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return false;
    QImage image = shown.toImage();
    if (image.hasAlphaChannel() && isJpegName(path))
        image = onWhite(image);
    return image.save(path, nullptr, kQuality);
}

double DocImageBlock::getRealWidth() const
{
    return realWidth;
}

double DocImageBlock::getRealHeight() const
{
    return realHeight;
}

bool DocImageBlock::isWidthHeightRatioLocked() const
{
    return ratioLocked;
}

void DocImageBlock::setWidthHeightRatioLocked(bool flag)
{
    ratioLocked = flag;
}

double DocImageBlock::getWidthHeightRatio() const
{
    return ratioLocked ? ratio : -1;
}

void DocImageBlock::setBlock(DocBlock* _block)
{
    block = _block;
}

DocBlock* DocImageBlock::getBlock() const
{
    return block;
}

DocLayer* DocImageBlock::getLayer() const
{
    return block ? block->getLayer() : nullptr;
}

DocPage* DocImageBlock::getPage() const
{
    return block ? block->getPage() : nullptr;
}

DocPassage* DocImageBlock::getPassage() const
{
    return block ? block->getPassage() : nullptr;
}

QString DocImageBlock::getType() const
{
    return tr("DocImageBlock");
}

QMenu* DocImageBlock::getMenu()
{
    menu->clear();
    menu->setTitle(getType());
    menu->addActions({changeImageAction, propertiesAction});
    return menu;
}

void DocImageBlock::setChangeType(int type)
{
    changeType = type;
}

int DocImageBlock::getChangeType() const
{
    return changeType;
}

void DocImageBlock::changeImage()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件"), QDir::currentPath());
    if (path.isEmpty())
        return;
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        QMessageBox::information(this, QStringLiteral("OFD阅读器"), QStringLiteral("打开文件 %1失败.").arg(path),
                                 QMessageBox::Ok);
        return;
    }
    setImage(pixmap);
}

void DocImageBlock::setImageProperties()
{
    // Nothing of this picture is touched after exec: it may have been deleted meanwhile.
    ImagePropertiesDialog* dialog = ImagePropertiesDialog::getInstance();
    dialog->init(this);
    dialog->exec();
}

void DocImageBlock::imagePropertiesChanged(double new_width, double new_height, double new_x, double new_y,
                                           bool ratio_locked)
{
    if (block) {
        block->resizeAtLeastMinimum(new_width, new_height);
        block->setPos(new_x, new_y);
    }
    ratioLocked = ratio_locked;
    setRatio(new_width, new_height);
}

void DocImageBlock::focusInEvent(QFocusEvent* event)
{
    emit signals_currrentImageBlock(this);
    if (block)
        block->setShowBoundaryBox(true);
    setLineWidth(kFocusLineWidth);
    QLabel::focusInEvent(event);
}

void DocImageBlock::focusOutEvent(QFocusEvent* event)
{
    if (block)
        block->setShowBoundaryBox(false);
    QLabel::focusOutEvent(event);
}
