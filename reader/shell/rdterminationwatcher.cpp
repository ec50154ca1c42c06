#include "rdterminationwatcher.h"

#include "rdlog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler, read by the GUI thread; -1 while no watcher lives.
int pipeFds[2] = {-1, -1};

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request; nothing else may be done here.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

// The handlers in place before the watcher, one per entry of kSignals.
struct sigaction previousActions[std::size(kSignals)];

bool setHandler(int signalNumber, struct sigaction* previous)
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

void closePipe()
{
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
}

RdTerminationWatcher::RdTerminationWatcher(QObject* parent)
    : QObject(parent)
{
    // One watcher owns the pipe; a second one stays idle.
    if (pipeFds[0] >= 0)
        return;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcReader) << "Cannot watch for termination signals:" << qt_error_string(errno);
        return;
    }
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RdTerminationWatcher::readSignals);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (!setHandler(kSignals[i], &previousActions[i]))
            qCWarning(lcReader) << "Cannot watch for signal" << kSignals[i];
    }
}

RdTerminationWatcher::~RdTerminationWatcher()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    delete m_notifier;
    closePipe();
}

void RdTerminationWatcher::readSignals()
{
    unsigned char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1) {
        qCDebug(lcReader) << "Signal" << int(byte) << "received: ending without saving";
        emit terminationRequested(int(byte));
    }
}
