/*
 * Connects editor blocks, worker objects and the seal dialog by signal and slot names, then emits
 * the signals by hand, without starting a thread, and looks at what the receivers show.
 */
#include "CT_SealData.h"
#include "docpathblock.h"
#include "docsealblock.h"
#include "paththread.h"
#include "sealsigninfoshowdialog.h"
#include "workerthread.h"

#include <QTextEdit>
#include <QtTest>

// The editor's blocks take the path workers' and the seal dialog's signals by their names.
class TestEditorConnects : public QObject
{
    Q_OBJECT

private slots:
    void connectsByName();
};

void TestEditorConnects::connectsByName()
{
    DocPathBlock path;
    PathThread drawer;
    WorkerThread worker;
    DocSealBlock seal;
    SealSignInfoSHowDialog* dialog = SealSignInfoSHowDialog::getInstance();
    // Names given as strings are matched only at run time, and connect returns false when one is
    // missing or its arguments differ. Checking the result makes a renamed signal or slot fail
    // here.
    QVERIFY(connect(&drawer, SIGNAL(imageDone(QImage)), &path, SLOT(handleResultsQ(QImage))));
    QVERIFY(connect(&worker, SIGNAL(resultReady()), &path, SLOT(handleResults())));
    QVERIFY(connect(&seal, SIGNAL(signals_currrentSealInfoShow(CT_SealData*)), dialog,
                    SLOT(slots_ShowSealInfo(CT_SealData*))));

    QImage picture(90, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    emit drawer.imageDone(picture);
    // Image comparison includes the pixel format, so the pixmap's image is brought back to ARGB32
    // first.
    QCOMPARE(path.pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32), picture);
    emit worker.resultReady();

    CT_SealData record(QStringLiteral("合同章"), 40, 40, QString(), QString(), QString(), QString(), QByteArray(),
                       QByteArray(), QStringLiteral("Maker"), 0, 0, QString(), QString(), QByteArray());
    // Sender and receiver live in the same thread, so the slot runs before emit returns, while the
    // local record still exists.
    emit seal.signals_currrentSealInfoShow(&record);
    QVERIFY(dialog->findChild<QTextEdit*>()->toPlainText().contains(QStringLiteral("合同章")));
    delete dialog;
}

QTEST_MAIN(TestEditorConnects)
#include "tst_editorconnects.moc"
