/*
 * Sends path texts to a PathThread and checks the pictures it emits through imageDone. The two
 * drawing methods are invoked by name through Qt's meta-object system; with a direct connection
 * the call runs to its end first, so the signal spy already holds the pictures when the checks
 * start. The last test moves a worker to a second thread and queues the call instead, then checks
 * on which thread the signal is emitted and received.
 */
#include "paththread.h"

#include <QPainter>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {
using Points = QVector<QPoint>;

// A failed check in here returns from this helper alone; the calling test is marked as failed but
// runs on.
void read(PathThread& worker, const QString& text)
{
    QVERIFY(QMetaObject::invokeMethod(&worker, "GetALLPoss", Qt::DirectConnection, Q_ARG(QString, text)));
}

QImage picture(const QSignalSpy& spy, int index)
{
    // The first index picks the emission, the second its first argument. The index must be below
    // the spy's count, so the tests compare the count first.
    return spy.at(index).at(0).value<QImage>();
}

// The pixels that are not fully transparent.
Points drawnPixels(const QImage& image)
{
    // Points are collected row by row, and comparing two lists is sensitive to order, so expected
    // lists must follow the same order.
    Points drawn;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                drawn << QPoint(x, y);
    return drawn;
}
}

class TestPathThread : public QObject
{
    Q_OBJECT
private slots:
    void drawsCurvePoints_data();
    void drawsCurvePoints();
    void keepsCurvePointsOfEarlierCommands();
    void scanEndsOnBadText_data();
    void scanEndsOnBadText();
    void weightIsOne();
    void randomPolygon();
    void deliversFromItsThread();
};

void TestPathThread::drawsCurvePoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("point");
    QTest::newRow("line") << "M 0 0 L 10 10" << QPoint(10, 10);
    QTest::newRow("double blank") << "M 0 0  L 10 10" << QPoint(10, 10);
    // Start and three control points add up to 1+1+2+3 = 7 in both coordinates.
    QTest::newRow("curve") << "M 1 1 B 1 1 2 2 3 3" << QPoint(7, 7);
    // The leading C needs no start point and yields no picture; then 3+2 and 4+1 give (5, 5).
    QTest::newRow("closing and moving") << "C M 3 4 L 2 1" << QPoint(5, 5);
}

// Each curve point is the plain sum of the command's control points; they all fall on one pixel.
void TestPathThread::drawsCurvePoints()
{
    QFETCH(QString, text);
    QFETCH(QPoint, point);
    PathThread worker;
    QSignalSpy pictures(&worker, &PathThread::imageDone);
    read(worker, text);
    QCOMPARE(pictures.count(), 1);
    const QImage image = picture(pictures, 0);
    QCOMPARE(image.size(), QSize(90, 30));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(drawnPixels(image), Points{point});
    QCOMPARE(image.pixel(point), qRgba(255, 255, 255, 255));
}

void TestPathThread::keepsCurvePointsOfEarlierCommands()
{
    PathThread worker;
    QSignalSpy pictures(&worker, &PathThread::imageDone);
    // The end of one line is the start of the next: the second point is (10+20, 10+5) = (30, 15),
    // joined to the earlier (10, 10) by a line.
    read(worker, "M 0 0 L 10 10 L 20 5");
    QCOMPARE(pictures.count(), 2);
    QCOMPARE(drawnPixels(picture(pictures, 0)), Points{QPoint(10, 10)});

    QImage expected(90, 30, QImage::Format_ARGB32);
    expected.fill(0);
    QPainter painter(&expected);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(10, 10), QPointF(30, 15));
    painter.end();
    QCOMPARE(drawnPixels(picture(pictures, 1)), drawnPixels(expected));
    // Two empty pictures would also compare equal, so this proves that the reference holds a real
    // line.
    QVERIFY(drawnPixels(expected).size() > 10);
}

void TestPathThread::scanEndsOnBadText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<Points>("drawn"); // in the last picture
    // Without a start point a picture is still emitted, but it stays empty.
    QTest::newRow("line without start") << "L 5 5" << 1 << Points{};
    QTest::newRow("move without y") << "M 1" << 0 << Points{};
    QTest::newRow("curve cut short") << "B 1 2" << 0 << Points{};
    QTest::newRow("stray tokens and cut line") << "X 1 2 L" << 0 << Points{};
    // Non-finite values count as 0, including 1e400, which overflows a double: x is 0+0 and y is
    // 0+2.
    QTest::newRow("non-finite numbers") << "M nan inf L 1e400 2" << 1 << Points{QPoint(0, 2)};
    // The start becomes (0, 1), so adding (1, 1) gives (1, 2).
    QTest::newRow("negative infinity") << "M -inf 1 L 1 1" << 1 << Points{QPoint(1, 2)};
    QTest::newRow("many stray tokens") << QString("7 ").repeated(10000) << 0 << Points{};
    QTest::newRow("only blanks") << QString(" ").repeated(100) << 0 << Points{};
}

void TestPathThread::scanEndsOnBadText()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(Points, drawn);
    PathThread worker;
    QSignalSpy pictures(&worker, &PathThread::imageDone);
    read(worker, text);
    QCOMPARE(pictures.count(), count);
    if (count > 0)
        QCOMPARE(drawnPixels(picture(pictures, count - 1)), drawn);
}

void TestPathThread::weightIsOne()
{
    PathThread worker;
    QCOMPARE(worker.N(0, 0, 0.0), 1.0);
    QCOMPARE(worker.N(3, 7, 3.5), 1.0);
    // Negative indices and a value far outside the unit interval give the same weight.
    QCOMPARE(worker.N(-1, -1, -1e9), 1.0);
}

void TestPathThread::randomPolygon()
{
    PathThread worker;
    QSignalSpy pictures(&worker, &PathThread::imageDone);
    for (int round = 0; round < 20; ++round)
        QVERIFY(QMetaObject::invokeMethod(&worker, "drawImage", Qt::DirectConnection));
    QCOMPARE(pictures.count(), 20);
    // These colours are opaque and pixel() returns alpha too, so a transparent or blended pixel
    // fails the check.
    const QList<QRgb> allowed{qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)};
    for (int round = 0; round < pictures.count(); ++round) {
        const QImage image = picture(pictures, round);
        QCOMPARE(image.size(), QSize(200, 200));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(allowed.contains(image.pixel(x, y)), qPrintable(QString("pixel %1, %2").arg(x).arg(y)));
    }
}

void TestPathThread::deliversFromItsThread()
{
    QThread thread;
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    auto* worker = new PathThread;
    worker->moveToThread(&thread);
    thread.start();
    QThread* emittedOn = nullptr;
    QThread* arrivedOn = nullptr;
    QImage delivered;
    // A direct connection runs in the emitting thread. It is made before the next one, so
    // emittedOn is set before the picture is queued for delivery.
    connect(worker, &PathThread::imageDone, worker, [&] { emittedOn = QThread::currentThread(); },
            Qt::DirectConnection);
    // The context object lives in the test's thread, so Qt queues this call to it; the wait below
    // has to process events for it to arrive.
    connect(worker, &PathThread::imageDone, this, [&](const QImage& image) {
        arrivedOn = QThread::currentThread();
        delivered = image;
    });
    QVERIFY(QMetaObject::invokeMethod(worker, "GetALLPoss", Qt::QueuedConnection, Q_ARG(QString, "M 0 0 L 10 10")));
    QTRY_VERIFY(!delivered.isNull());
    QCOMPARE(arrivedOn, QThread::currentThread());
    QCOMPARE(emittedOn, &thread);
    QCOMPARE(drawnPixels(delivered), Points{QPoint(10, 10)});
    // The thread has to be finished before the worker is deleted from here, and before the QThread
    // object itself goes out of scope.
    thread.quit();
    QVERIFY(thread.wait(5000));
    delete worker;
}

QTEST_MAIN(TestPathThread)
#include "tst_paththread.moc"
