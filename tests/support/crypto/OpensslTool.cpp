/*
 * Runs a command-line tool to its end, feeding it input and collecting both output streams as one.
 * Starting and finishing each have their own 60-second limit.
 */
#include "OpensslTool.h"

#include <QProcess>

namespace {

const int timeoutMs = 60000;

} // namespace

int OpensslTool::run(const QStringList &arguments, QByteArray *output, const QByteArray &input)
{
    return runTool(QStringLiteral("openssl"), arguments, output, input);
}

int OpensslTool::runTool(const QString &program, const QStringList &arguments, QByteArray *output,
                         const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return -1;
    process.write(input);
    // Closing the channel tells the tool that its input has ended; one that reads to the end would
    // wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
