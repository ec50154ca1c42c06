/*
 * Checks that, after the application's preparation, writing past the file size limit returns an
 * error; by default SIGXFSZ would end the process.
 */
#include "rdstartup.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class TestRdStartup : public QObject
{
    Q_OBJECT
private slots:
    void writeBeyondTheFileSizeLimitFails();
};

void TestRdStartup::writeBeyondTheFileSizeLimitFails()
{
    RdStartup::prepareApplication();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit drops; the untouched hard limit lets the saved value be set again.
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int fd = ::open(QFile::encodeName(dir.filePath("big")).constData(), O_WRONLY | O_CREAT, 0600);
    const QByteArray data(8192, 'x');
    const ssize_t first = ::write(fd, data.constData(), size_t(data.size()));
    const ssize_t second = ::write(fd, data.constData(), size_t(data.size()));
    // Read before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    // Restored before the comparisons, because a failing one leaves the function at once.
    setrlimit(RLIMIT_FSIZE, &saved);
    // Still alive here: the first write stops at the limit, the next fails.
    QCOMPARE(first, ssize_t(4096));
    QCOMPARE(second, ssize_t(-1));
    QCOMPARE(error, EFBIG);
}

QTEST_MAIN(TestRdStartup)
#include "tst_rdstartup.moc"
