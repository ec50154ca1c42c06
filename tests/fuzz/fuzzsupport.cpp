#include "fuzzsupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
const size_t kMaxInput = 1 << 20;

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

struct QuietLog
{
    QuietLog() { qInstallMessageHandler(&dropMessage); }
} quietLog;
}

bool FuzzSupport::memoryInput(size_t size)
{
    return size > 0 && size <= kMaxInput;
}

QString FuzzSupport::scratch()
{
    static QTemporaryDir dir;
    return dir.path();
}

QString FuzzSupport::writeScratch(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    const qint64 length = qint64(size);
    return file.write(reinterpret_cast<const char *>(data), length) == length ? path : QString();
}

void FuzzSupport::startGui()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Never destroyed: Qt's font database leaks when the application goes down at exit, and what a
    // global still points to is no leak to the sanitizer.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app)
}
