#ifndef RDTERMINATIONWATCHER_H
#define RDTERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal of the event loop: the handler only writes the
// signal's number into a pipe, and the GUI thread reads it there. One watcher at a time; while it
// lives the three signals no longer end the process by themselves. Without a pipe the signals act
// as before.
class RdTerminationWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdTerminationWatcher)
public:
    explicit RdTerminationWatcher(QObject* parent = nullptr);
    // Puts the earlier handlers back.
    ~RdTerminationWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};

#endif
