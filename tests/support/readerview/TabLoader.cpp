/*
 * Feeds a loader's signals into a tab while a local event loop runs, which makes an asynchronous
 * load look like one blocking call. The last page, a failure or the time-out ends the loop, and
 * only the last page makes the result true.
 */
#include "TabLoader.h"

#include "CT_SealData.h"
#include "docdatadelegate.h"
#include "rdcenterwidget.h"
#include "rdparseofd.h"
#include "rdpkidelegate.h"

#include <QEventLoop>
#include <QTimer>

bool loadIntoTab(RdCenterWidget& tab, const QString& path, int timeoutMs)
{
    tab.setDocumentType(Ofd);
    tab.setFilePath(path);
    bool finished = false;
    QEventLoop loop;
    auto* loader = new RdParseOfd;
    // With the loop as context the handlers run on this thread, and the connections end with the
    // loop, so the captured references never outlive the locals.
    QObject::connect(loader, &RdParseOfd::sigSendSign, &loop,
                     [&tab](Signatures* sign, const QString& folder, const QSharedPointer<OFD>& model) {
                         auto* delegate = new DocDataDelegate;
                         delegate->addSignatures(sign);
                         delegate->setTempPath(folder);
                         tab.setOfdModel(model);
                         tab.addDocDelegate(delegate);
                     });
    QObject::connect(loader, &RdParseOfd::sigProgress, &loop, [&tab](double value) { tab.setProgress(value); });
    QObject::connect(loader, &RdParseOfd::sigPageFinish, &loop,
                     [&](PageInfo* page, const QList<OfdDrawData*>& records) {
                         tab.setTempPath(page->tempPath);
                         tab.setPageCount(page->pageCount);
                         tab.addOfdPage(page->pageSize, records);
                         tab.addPkiDelegate(page->pkiDelegate);
                         if (page->index + 1 == page->pageCount) {
                             tab.addPageFinish();
                             finished = true;
                             loop.quit();
                         }
                         // Only the PageInfo itself is deleted, as its records and pkiDelegate
                         // have been handed to the tab.
                         delete page;
                     });
    QObject::connect(loader, &RdParseOfd::sigParseFailed, &loop, &QEventLoop::quit);
    // Tied to the loop, so the timer does nothing once this function has returned.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loader->startParse(path);
    loop.exec();
    delete loader;
    return finished;
}
