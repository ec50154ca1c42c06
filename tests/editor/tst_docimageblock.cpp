/*
 * Tests the picture content of a frame: its natural size and ratio, the name and format it is
 * saved under, its dialogs and its menu. Most checks need only a bare DocImageBlock, while those
 * that touch position, size or layer first set it as the widget of a frame on a page. Saved files
 * are read back from disk, so the format is judged by content and not by suffix.
 */
#include "EditorProbe.h"
#include "PageInput.h"
#include "docblock.h"
#include "docimageblock.h"
#include "docpage.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace EditorProbe;
using namespace PageInput;

namespace {
QPixmap filled(int w, int h, const QColor& colour)
{
    QPixmap pixmap(w, h);
    pixmap.fill(colour);
    return pixmap;
}

// Left half opaque red, right half transparent.
QImage halfTransparent()
{
    // The format must carry alpha, and the fill has to come before painting because a new QImage
    // holds uninitialised pixels.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, 20, 20, Qt::red);
    return image;
}
}

class TestDocImageBlock : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void naturalSizeAndRatio();
    void fileNames();
    void savesAsNamed();
    void transparencyUnderAJpegName();
    void missingFile();
    void propertiesFromTheDialog();
    void changeImageRefusesANonPicture();
    void frameMenu();

private:
    bool needIdentify();
    std::unique_ptr<DocPage> page;
    // Shared by all tests, unlike the page, which is renewed for each. File names must therefore
    // not collide: missingFile relies on none.png never having been written.
    QTemporaryDir dir;
};

void TestDocImageBlock::init()
{
    page.reset(new DocPage);
}

void TestDocImageBlock::cleanup()
{
    page.reset();
}

// True when the identify tool can be found, so a test is skipped on false.
bool TestDocImageBlock::needIdentify()
{
    return !QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty();
}

void TestDocImageBlock::naturalSizeAndRatio()
{
    DocImageBlock image;
    QCOMPARE(image.getWidthHeightRatio(), 0.0);
    QPixmap pixmap = filled(960, 480, Qt::green);
    image.setImage(pixmap);
    // The sizes are millimetres at 96 pixels per inch: 960 pixels are 10 inches, or 254 mm.
    QCOMPARE(image.getRealWidth(), 254.0);
    QCOMPARE(image.getRealHeight(), 127.0);
    QCOMPARE(image.getWidthHeightRatio(), 2.0);
    image.setWidthHeightRatioLocked(false);
    // -1 means the ratio is not locked, as opposed to 0 for no picture.
    QCOMPARE(image.getWidthHeightRatio(), -1.0);
}

void TestDocImageBlock::fileNames()
{
    DocImageBlock image;
    const QString name = image.getFileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.jpg$")).match(name).hasMatch(), qPrintable(name));
    // The generated name is kept after the first call, so a document can refer to the file it will
    // be saved as.
    QCOMPARE(image.getFileName(), name);
    image.setFileName(QStringLiteral("kept.png"));
    QCOMPARE(image.getFileName(), QStringLiteral("kept.png"));
}

void TestDocImageBlock::savesAsNamed()
{
    if (!needIdentify())
        QSKIP("ImageMagick's identify is not installed");
    const QString source = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(filled(30, 10, Qt::blue).save(source));
    DocImageBlock image;
    image.setImage(source);
    QCOMPARE(image.getFileName(), QStringLiteral("logo.png"));
    // The copy goes to its own directory: under the same name beside the source, a save that wrote
    // nothing would still find a valid PNG.
    const QString target = dir.filePath(QStringLiteral("out/") + image.getFileName());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    QVERIFY(image.saveImage(target));
    QCOMPARE(identify(target), QStringLiteral("PNG 30x10"));
}

void TestDocImageBlock::transparencyUnderAJpegName()
{
    if (!needIdentify())
        QSKIP("ImageMagick's identify is not installed");
    DocImageBlock image;
    QPixmap pixmap = QPixmap::fromImage(halfTransparent());
    image.setImage(pixmap);
    const QString target = dir.filePath(image.getFileName());
    QVERIFY(image.saveImage(target));
    QCOMPARE(identify(target), QStringLiteral("JPEG 40x20"));
    const QImage saved(target);
    // JPEG has no alpha, so the transparent half must come out white. Both points stay well away
    // from the edge at x = 20, where compression mixes the colours.
    QVERIFY(near(saved, QPoint(5, 10), Qt::red));
    QVERIFY(near(saved, QPoint(35, 10), Qt::white));
}

void TestDocImageBlock::missingFile()
{
    DocImageBlock image;
    image.setImage(dir.filePath(QStringLiteral("gone/none.png")));
    // The name is taken from the path even though loading fails, while size and ratio stay 0.
    QCOMPARE(image.getFileName(), QStringLiteral("none.png"));
    QCOMPARE(image.getRealWidth(), 0.0);
    QCOMPARE(image.getRealHeight(), 0.0);
    QCOMPARE(image.getWidthHeightRatio(), 0.0);
    const QString target = dir.filePath(QStringLiteral("none.png"));
    QVERIFY(!image.saveImage(target));
    QVERIFY(!QFile::exists(target));
}

void TestDocImageBlock::propertiesFromTheDialog()
{
    DocImageBlock* image = new DocImageBlock;
    QPixmap pixmap = filled(40, 20, Qt::red);
    image->setImage(pixmap);
    DocBlock* frame = addFrame(page.get(), QRectF(0, 0, 40, 20), nullptr);
    frame->setWidget(image);
    image->imagePropertiesChanged(300, 100, 10, 20, true);
    QCOMPARE(frame->size(), QSizeF(300, 100));
    QCOMPARE(frame->pos(), QPointF(10, 20));
    QCOMPARE(image->getWidthHeightRatio(), 3.0);
    // A height of 0 gives no usable ratio, so the earlier 300 / 100 = 3 stays.
    image->imagePropertiesChanged(300, 0, 10, 20, true);
    QCOMPARE(image->getWidthHeightRatio(), 3.0);
    image->imagePropertiesChanged(300, 100, 10, 20, false);
    QCOMPARE(image->getWidthHeightRatio(), -1.0);
}

void TestDocImageBlock::changeImageRefusesANonPicture()
{
    const QString notAPicture = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(notAPicture, "plain text"));
    DocImageBlock image;
    QPixmap pixmap = filled(40, 20, Qt::red);
    image.setImage(pixmap);
    QString title;
    QString text;
    // The answers must be in place before changeImage(), which does not return until its dialogs
    // are closed. They come in order: the file dialog, then the error message.
    answerModals({chooseFile(notAPicture), readMessage(&title, &text)});
    image.changeImage();
    QCOMPARE(title, QStringLiteral("OFD阅读器"));
    QCOMPARE(text, QStringLiteral("打开文件 %1失败.").arg(notAPicture));
    QCOMPARE(image.pixmap(Qt::ReturnByValue).size(), QSize(40, 20));
    QCOMPARE(image.getWidthHeightRatio(), 2.0);
}

void TestDocImageBlock::frameMenu()
{
    DocImageBlock* image = new DocImageBlock;
    DocBlock* frame = addFrame(page.get(), QRectF(0, 0, 40, 20), nullptr, DocPage::Background);
    frame->setWidget(image);
    QVERIFY(frame->isImageBlock());
    QCOMPARE(frame->getImageBlock(), image);
    QCOMPARE(image->getPage(), page.get());
    QMenu* menu = frame->getMenu();
    QCOMPARE(menu->title(), QStringLiteral("DocImageBlock"));
    QCOMPARE(entries(menu), (QStringList{QStringLiteral("更改图片"), QStringLiteral("图片属性"), QStringLiteral("-"),
                                          QStringLiteral("子菜单"), QStringLiteral("删除")}));
    QMenu* layers = actionNamed(menu, QStringLiteral("子菜单"))->menu();
    // The frame joined the background layer before it got its picture, and the check mark has to
    // show that layer.
    QVERIFY(actionNamed(layers, QStringLiteral("背景层"))->isChecked());
    QVERIFY(!actionNamed(layers, QStringLiteral("正文层"))->isChecked());
}

QTEST_MAIN(TestDocImageBlock)
#include "tst_docimageblock.moc"
