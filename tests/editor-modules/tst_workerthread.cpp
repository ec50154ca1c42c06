/*
 * Checks on which threads the worker logs its start and stop, and that deleting it straight after
 * start() works. A message handler collects the debug output of both threads in one list under a
 * mutex, and the tests search that list afterwards. init() and cleanup() run around each test, so
 * every test starts with an empty list.
 */
#include "workerthread.h"

#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

namespace {
QMutex logLock;
QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&logLock);
    logged << message;
}

QStringList loggedLines()
{
    QMutexLocker lock(&logLock);
    return logged;
}

// A thread identifier as the debug output writes it.
QString identifier(Qt::HANDLE id)
{
    QString text;
    QDebug(&text).nospace() << id;
    return text;
}
}

class TestWorkerThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportsFromItsOwnThread();
    void deletingAStartedThreadWaits();
};

void TestWorkerThread::init()
{
    // Cleared before the handler is installed, so no message can arrive meanwhile.
    logged.clear();
    qInstallMessageHandler(keepMessage);
}

void TestWorkerThread::cleanup()
{
    qInstallMessageHandler(nullptr);
}

void TestWorkerThread::reportsFromItsOwnThread()
{
    auto* worker = new WorkerThread;
    QSignalSpy results(worker, &WorkerThread::resultReady);
    worker->start();
    QVERIFY(results.wait(5000));
    // The result arrives before run() has necessarily returned, so the thread's end is awaited
    // separately.
    QVERIFY(worker->wait(5000));
    QCOMPARE(results.count(), 1);
    const QStringList lines = loggedLines().filter("Worker Run Thread : ");
    QCOMPARE(lines.size(), 1);
    // The second space is the one QDebug puts between items.
    QVERIFY(lines.at(0).startsWith("Worker Run Thread :  0x"));
    const QString runId = lines.at(0).mid(QString("Worker Run Thread :  ").size());
    QVERIFY(runId != identifier(QThread::currentThreadId()));
    delete worker;
    QCOMPARE(loggedLines().filter("Worker Stop Thread : ").size(), 1);
    // The stop line comes from the deletion, so it carries this thread's identifier and not the
    // worker's.
    QVERIFY(loggedLines().filter("Worker Stop Thread : ").at(0).endsWith(identifier(QThread::currentThreadId())));
}

void TestWorkerThread::deletingAStartedThreadWaits()
{
    // Repeated because the new thread may or may not have begun running when it is deleted.
    for (int i = 0; i < 100; ++i) {
        auto* worker = new WorkerThread;
        worker->start();
        delete worker;
    }
    QCOMPARE(loggedLines().filter("Worker Stop Thread : ").size(), 100);
}

QTEST_MAIN(TestWorkerThread)
#include "tst_workerthread.moc"
