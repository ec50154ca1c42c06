/*
 * Measures one load of a package through RdParseOfd and answers its figures as one line of text:
 * total and first-page milliseconds, peak memory in kB and the number of pages delivered. The
 * loader's signals fill a local Delivered while an event loop blocks the caller, and the last page
 * or a failure ends that loop.
 */
#include "loaderphase.h"

#include "benchfigures.h"

#include "CT_SealData.h"
#include "ZipTool.h"
#include "rdparseofd.h"
#include "rdpkidelegate.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace {
// What the main window does with a page: the records stay, the page record goes.
struct Delivered
{
    QList<QList<OfdDrawData*>> records;
    QList<RdPkiDelegate*> holders;
    QSharedPointer<OFD> model;
    QString tempPath;

    ~Delivered()
    {
        for (const QList<OfdDrawData*>& list : qAsConst(records))
            qDeleteAll(list);
        for (RdPkiDelegate* holder : qAsConst(holders))
            qDeleteAll(holder->getCtSealData());
        qDeleteAll(holders);
        // The path stays empty until sigSendSign arrives, so a load that ended earlier has no
        // folder to remove here.
        if (!tempPath.isEmpty())
            ZipTool::deleteFolder(tempPath);
    }
};
}

QString loadPhase(const QString& file)
{
    Delivered delivered;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 firstPage = 0;
    auto* loader = new RdParseOfd;
    QObject::connect(loader, &RdParseOfd::sigSendSign, &loop,
                     [&](Signatures*, const QString& path, const QSharedPointer<OFD>& model) {
                         delivered.tempPath = path;
                         delivered.model = model;
                     });
    QObject::connect(loader, &RdParseOfd::sigPageFinish, &loop, [&](PageInfo* page, const QList<OfdDrawData*>& list) {
        // Taken before the append below, since an empty list is what identifies the first page.
        if (delivered.records.isEmpty())
            firstPage = clock.nsecsElapsed();
        delivered.records << list;
        // The holder is taken over before the page record is deleted, and is freed with Delivered.
        delivered.holders << page->pkiDelegate;
        if (page->index + 1 == page->pageCount)
            loop.quit();
        delete page;
    });
    QObject::connect(loader, &RdParseOfd::sigParseFailed, &loop, &QEventLoop::quit);
    clock.start();
    loader->startParse(file);
    loop.exec();
    const qint64 total = clock.nsecsElapsed();
    delete loader;
    // After a failure before any page, the first-page time and the page count are both 0.
    return QStringLiteral("%1 %2 %3 %4").arg(ms(total)).arg(ms(firstPage)).arg(peakRssKb()).arg(delivered.records.size());
}

