/*
 * Places a page tool, a zoom tool and a signature list on one white canvas of fixed size, fills
 * them with sample values and saves a grab of it as a PNG beside the test executable. The checks
 * cover only that the window appears, the folder can be made and the picture is saved; how the
 * widgets look is left to the viewer.
 */
#include "rdpagetoolwidget.h"
#include "rdscaletoolwidget.h"
#include "rdsignaturepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Leaves a margin of 2 pixels around a 12-pixel dot (2 + 12 + 2 = 16). The returned path is good
// only while dir lives, since its destructor deletes the files.
QString dotIcon(const QTemporaryDir& dir, const QString& name, const QColor& color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 12, 12);
    painter.end();
    const QString path = dir.filePath(name + ".png");
    image.save(path);
    return path;
}
}

// Writes a picture of the page tool, the zoom tool and a filled signature list for a human look:
// <build>/tests/reader/shell/shots/panel-widgets.png.
class TestRdPanelShot : public QObject
{
    Q_OBJECT
private slots:
    void shot();
};

void TestRdPanelShot::shot()
{
    // Declared before the canvas and so destroyed after it: the icon files outlast the widgets
    // that were given their paths.
    QTemporaryDir icons;
    QWidget canvas;
    canvas.setFixedSize(440, 470);
    canvas.setAutoFillBackground(true);
    canvas.setPalette(QPalette(Qt::white));

    auto* pages = new RdPageToolWidget(&canvas);
    pages->setGeometry(0, 10, 170, 45);
    pages->setTotalPage(12);
    pages->setCurrentPage(2);

    auto* zoom = new RdScaleToolWidget(&canvas);
    zoom->setGeometry(0, 65, 170, 45);
    zoom->setScale(1.25);

    auto* signatures = new RdSignaturePage(&canvas);
    signatures->setGeometry(180, 10, 250, 450);
    signatures->addSigInfo({"由张三签名", "有效的已验证文档", "签名的详细信息", "上一次检查时间：2024-05-06 10-20-30",
                            "域：S1位于第1页", "文档自验证后未被更改", "签名者的身份有效",
                            "签名包含受信任的时间戳", "证书详细信息"},
                           dotIcon(icons, "valid", QColor(59, 183, 119)), 0, 0);
    signatures->addSigInfo({"由李四签名", "签名无效", "签名的详细信息", "上一次检查时间：2024-05-06 10-20-31",
                            "域：S2位于第3页", "文档签名后已被更改", "签名者的身份尚未被验证",
                            "签名时间来着签名者本地计算机上的时钟", "证书详细信息"},
                           dotIcon(icons, "invalid", Qt::red), 2, 0);
    // Rows under a collapsed item would be missing from the picture.
    signatures->findChild<QTreeWidget*>()->expandAll();

    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    const QString folder = QCoreApplication::applicationDirPath() + "/shots";
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/panel-widgets.png";
    QVERIFY(canvas.grab().save(path));
    qInfo("picture written to %s", qPrintable(path));
}

QTEST_MAIN(TestRdPanelShot)
#include "tst_rdpanelshot.moc"
