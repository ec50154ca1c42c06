/*
 * Fills the editor modules' dialogs with sample data and saves a picture of each, plus one of a
 * drawn path. initTestCase runs first and creates the folder; shots then prepares each dialog and
 * hands it to shoot, which shows, checks, saves and hides it. The checks cover exposure, missing
 * glyphs and written files, not how the pictures look.
 */
#include "docinfodialog.h"
#include "insertpagedialog.h"
#include "inserttabledialog.h"
#include "paththread.h"
#include "sealsigninfoshowdialog.h"
#include "selecttemplatedialog.h"

#include "CT_DocInfo.h"
#include "CT_SealData.h"
#include "FormShot.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QImage pathPicture()
{
    PathThread worker;
    QSignalSpy pictures(&worker, &PathThread::imageDone);
    // The direct connection runs GetALLPoss in this thread without starting the worker, so the spy
    // has to be attached before the call.
    QMetaObject::invokeMethod(&worker, "GetALLPoss", Qt::DirectConnection,
                              Q_ARG(QString, "M 2 2 L 10 5 L 30 10 B 5 5 10 0 20 5 L 40 2"));
    if (pictures.isEmpty())
        return QImage();
    QImage picture(90, 30, QImage::Format_ARGB32);
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawImage(0, 0, pictures.constLast().at(0).value<QImage>());
    painter.end();
    // Enlarges 90 x 30 to 720 x 240; the default fast scaling keeps single pixels visible as
    // squares.
    return picture.scaled(picture.size() * 8);
}
}

// Writes pictures of the editor modules' dialogs and of a path picture for a human look, under
// <build>/tests/editor-modules/shots/.
class TestEditorModuleShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void shots();

private:
    void shoot(QDialog& dialog, const QString& name);
};

void TestEditorModuleShots::initTestCase()
{
    QVERIFY(QDir().mkpath(FormShot::shotFolder()));
}

void TestEditorModuleShots::shoot(QDialog& dialog, const QString& name)
{
    dialog.show();
    // A failed check leaves only shoot: the test counts as failed, but shots goes on to the next
    // dialog.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList missing = FormShot::missingGlyphs(dialog);
    QVERIFY2(missing.isEmpty(), qPrintable(name + ": " + missing.join(", ")));
    const QString path = FormShot::save(dialog, name);
    QVERIFY(!path.isEmpty());
    qInfo("picture written to %s", qPrintable(path));
    dialog.hide();
}

void TestEditorModuleShots::shots()
{
    // Declared before the dialog, so it is destroyed after it.
    CT_DocInfo info("3f2a9c1d5e7b4a8f9c0d1e2f3a4b5c6d", "采购合同", "张三", "设备采购", "年度设备采购合同正文",
                    "2024-05-06", "2024-05-07", "合同", "Doc_0/cover.png", "Fennick", "1.0", nullptr);
    DocInfoDialog docInfo;
    docInfo.init(&info);
    shoot(docInfo, "document-information");

    SelectTemplateDialog chooser(nullptr, nullptr);
    QMetaObject::invokeMethod(&chooser, "nextTemplate");
    QMetaObject::invokeMethod(&chooser, "nextTemplate");
    shoot(chooser, "template-chooser");

    InsertTableDialog table;
    shoot(table, "insert-table");
    InsertPageDialog page;
    shoot(page, "insert-page");

    // Has to outlive the seal dialog's picture, as the stamp's file is removed together with this
    // directory.
    QTemporaryDir dir;
    QImage stamp(160, 160, QImage::Format_ARGB32);
    stamp.fill(Qt::transparent);
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 6));
    // The ring ends at 152 plus half the pen width, 155, and so stays inside the 160 pixels.
    painter.drawEllipse(QRectF(8, 8, 144, 144));
    painter.end();
    QVERIFY(stamp.save(dir.filePath("seal.png")));
    CT_SealData seal("合同专用章", 40, 40, dir.filePath("seal.png"), "2020-01-01", "2020-01-02", "2030-01-02",
                     QByteArray(), QByteArray(), "某某印章制作中心", 0, 0, "2024-05-06 10:20:30", QString(),
                     QByteArray());
    SealSignInfoSHowDialog sealInfo;
    sealInfo.slots_ShowSealInfo(&seal);
    shoot(sealInfo, "seal-information");

    const QImage path = pathPicture();
    QVERIFY(!path.isNull());
    const QString file = FormShot::shotFolder() + "/path-picture.png";
    QVERIFY(path.save(file));
    qInfo("picture written to %s", qPrintable(file));
}

QTEST_MAIN(TestEditorModuleShots)
#include "tst_editormoduleshots.moc"
