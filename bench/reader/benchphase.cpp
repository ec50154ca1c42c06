/*
 * Runs benchmark phases in child processes and loads whole packages for them. The parent's
 * runPhase starts the same executable with the phase flag, and the child leaves its figures
 * through writeFigures in a result file. The parent reads that file only after a clean exit, as
 * numbers separated by single spaces. DeliveredLoad turns the loader's signals into one blocking
 * call and owns what they deliver until it is destroyed.
 */
#include "benchphase.h"

#include "ZipTool.h"
#include "ofddrawdata.h"
#include "pageinfo.h"
#include "rdparseofd.h"
#include "rdpkidelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>

const char kPhaseFlag[] = "--phase";

DeliveredLoad::~DeliveredLoad()
{
    for (const QList<OfdDrawData*>& list : qAsConst(records))
        qDeleteAll(list);
    // The seal data is reached through the holders, so it has to go before they do.
    for (RdPkiDelegate* holder : qAsConst(holders))
        qDeleteAll(holder->getCtSealData());
    qDeleteAll(holders);
    if (!tempPath.isEmpty())
        ZipTool::deleteFolder(tempPath);
}

qint64 DeliveredLoad::run(const QString& file)
{
    QEventLoop loop;
    QElapsedTimer clock;
    auto* loader = new RdParseOfd;
    QObject::connect(loader, &RdParseOfd::sigSendSign, &loop,
                     [this](Signatures*, const QString& path, const QSharedPointer<OFD>& delivered) {
                         tempPath = path;
                         model = delivered;
                     });
    QObject::connect(loader, &RdParseOfd::sigPageFinish, &loop, [&](PageInfo* page, const QList<OfdDrawData*>& list) {
        // Empty records mark the first page, so this test must come before the list is appended.
        if (records.isEmpty()) {
            firstPageNs = clock.nsecsElapsed();
            firstPageSize = page->pageSize.toSize();
        }
        records << list;
        holders << page->pkiDelegate;
        // The index counts from zero: of 200 pages, the one with index 199 ends the loop.
        if (page->index + 1 == page->pageCount)
            loop.quit();
        delete page;
    });
    // A failed parse also ends the loop, and a time is still returned, so callers tell success by
    // the number of records.
    QObject::connect(loader, &RdParseOfd::sigParseFailed, &loop, &QEventLoop::quit);
    clock.start();
    loader->startParse(file);
    loop.exec();
    const qint64 total = clock.nsecsElapsed();
    delete loader;
    return total;
}

QList<double> runPhase(const char* phase, const QString& file, const QString& resultFile)
{
    // Removes the previous run's result so that old figures cannot be taken for this one's.
    QFile::remove(resultFile);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kPhaseFlag, phase, file, resultFile});
    QList<double> figures;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    QFile result(resultFile);
    if (result.open(QIODevice::ReadOnly)) {
        for (const QByteArray& word : result.readAll().split(' '))
            figures << word.toDouble();
    }
    return figures;
}

int writeFigures(const QString& figures, const QString& resultFile)
{
    QFile result(resultFile);
    return !figures.isEmpty() && result.open(QIODevice::WriteOnly) && result.write(figures.toUtf8()) > 0 ? 0 : 1;
}

void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 answers 3.
    return values.empty() ? 0 : values[values.size() / 2];
}
