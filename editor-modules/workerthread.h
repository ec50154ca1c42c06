#ifndef WORKERTHREAD_H
#define WORKERTHREAD_H

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// A thread whose body reports that it ran. Header-only: its module is the meta-object code.
class WorkerThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    // Waits for a running body: destroying a running QThread aborts the process.
    ~WorkerThread() override
    {
        qDebug() << "Worker Stop Thread : " << QThread::currentThreadId();
        {
            QMutexLocker lock(&mutex);
            stop = true;
        }
        wait();
    }

signals:
    void resultReady();

protected:
    void run() override
    {
        qDebug() << "Worker Run Thread : " << QThread::currentThreadId();
        emit resultReady();
        QMutexLocker lock(&mutex);
    }

private:
    bool stop = false; // guarded by mutex; set on destruction only
    QMutex mutex;
};

#endif
