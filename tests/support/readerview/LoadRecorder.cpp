/*
 * Turns the signals of a loader into a text log and keeps the objects they carry. After start,
 * wait runs the event loop until the load ends or time is up, and the destructor frees pages, seal
 * data and draw records. The page and record lists grow together, so one position serves both.
 */
#include "LoadRecorder.h"

#include "CT_SealData.h"
#include "rddocscene.h"
#include "rdpkidelegate.h"

#include <QtTest>

QString progressEvent(double value)
{
    return QStringLiteral("progress ") + QString::number(value, 'f', 2);
}

LoadRecorder::LoadRecorder()
    : loader(new RdParseOfd)
{
    connect(loader, &RdParseOfd::sigProgress, this, [this](double value) { events << progressEvent(value); });
    connect(loader, &RdParseOfd::sigSendSign, this,
            [this](Signatures* sign, const QString& path, const QSharedPointer<OFD>& root) {
                events << QStringLiteral("sign");
                signatures = sign;
                tempPath = path;
                model = root;
            });
    connect(loader, &RdParseOfd::sigPageFinish, this, [this](PageInfo* page, const QList<OfdDrawData*>& list) {
        events << QStringLiteral("page %1").arg(page->index);
        pages << page;
        records << list;
    });
    connect(loader, &RdParseOfd::sigRecordsIncomplete, this, [this](const QString&, const QString& reason) {
        events << QStringLiteral("incomplete");
        incompleteReason = reason;
    });
    connect(loader, &RdParseOfd::sigParseFailed, this, [this](const QString& path, const QString& reason) {
        events << QStringLiteral("failed");
        failed = true;
        failedPath = path;
        failure = reason;
    });
}

LoadRecorder::~LoadRecorder()
{
    // The loader goes first and the queued signals are delivered next, so late pages still land in
    // the lists and are freed below.
    deleteLoader();
    QCoreApplication::processEvents();
    for (PageInfo* page : qAsConst(pages)) {
        qDeleteAll(page->pkiDelegate->getCtSealData());
        delete page->pkiDelegate;
        delete page;
    }
    for (const QList<OfdDrawData*>& list : qAsConst(records))
        qDeleteAll(list);
}

void LoadRecorder::start(const QString& path)
{
    loader->startParse(path);
}

bool LoadRecorder::wait(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!finished() && !deadline.hasExpired())
        QTest::qWait(5);
    // Taken before the leftover events are delivered, so a load that ends during the clean-up
    // still counts as timed out.
    const bool done = finished();
    deleteLoader();
    QCoreApplication::processEvents();
    return done;
}

void LoadRecorder::deleteLoader()
{
    delete loader;
    // Nulled so that the destructor can call this again after wait without deleting twice.
    loader = nullptr;
}

QList<OfdDrawData*> LoadRecorder::takeRecords(int page)
{
    QList<OfdDrawData*> taken;
    // Swapping leaves an empty list behind: the destructor no longer frees these records, and
    // other pages keep their positions.
    taken.swap(records[page]);
    return taken;
}

bool LoadRecorder::finished() const
{
    // Page indexes start at 0, so with a pageCount of 3 the page with index 2 ends the load.
    return failed || (!pages.isEmpty() && pages.last()->index + 1 == pages.last()->pageCount);
}

bool loadSinglePage(const QString& path, RdDocScene& scene)
{
    LoadRecorder recorder;
    recorder.start(path);
    if (!recorder.wait() || recorder.pages.size() != 1)
        return false;
    // The records are taken over because the recorder deletes whatever it still holds on return.
    scene.addOfdPage(recorder.pages.first()->pageSize, recorder.takeRecords(0));
    return true;
}
