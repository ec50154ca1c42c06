/*
 * Measures one opening of a file in a real main window, from the call to openFile until the scene
 * holds every page and a page has been painted. A zero-delay timer starts the clock and the open
 * inside a local event loop. A 2 ms tick then records the longest gap between ticks and tests both
 * end conditions, while an application-wide event filter notes the first paint.
 */
#include "windowphase.h"

#include "benchfigures.h"
#include "fennickresources.h"
#include "passagemainwindow.h"
#include "rdagreementrecord.h"
#include "rdcenterwidget.h"
#include "rdconfiglocation.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdservicesettings.h"
#include "rdstartup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {
const int kTickMs = 2;
const int kTimeoutMs = 30 * 60 * 1000;

// The first paint of the document view with a page in it: it has ended when the next event comes.
class FirstPaint : public QObject
{
public:
    FirstPaint(const QElapsedTimer& clock) : m_clock(clock) {}

    qint64 at = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (at >= 0)
            return false;
        // An application filter sees an event before its target handles it, so the time can't be
        // taken when the paint event itself arrives.
        if (m_painting) {
            at = m_clock.nsecsElapsed();
            return false;
        }
        // A scroll area paints on its viewport, a child widget, so the view is the parent of the
        // watched object.
        auto* view = watched->parent() ? qobject_cast<RdDocView*>(watched->parent()) : nullptr;
        m_painting = event->type() == QEvent::Paint && view && watched == view->viewport()
                     && !view->getScene()->getListPageItem().isEmpty();
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    bool m_painting = false;
};

bool allArrived(const PassageMainWindow& window)
{
    const RdCenterWidget* tab = window.curCenterWidget();
    const RdDocView* view = tab ? tab->findChild<RdDocView*>() : nullptr;
    return view && tab->getPageCount() > 0 && view->getScene()->getListPageItem().size() == tab->getPageCount();
}

void prepareWindow(const QTemporaryDir& folder)
{
    RdConfigLocation::setProgramFolder(folder.path());
    RdServiceSettings::setFile(folder.filePath(QStringLiteral("setting.ini")));
    initFennickResources();
    RdStartup::prepareApplication();
    RdAgreementRecord().setAccepted();
}
}

QString windowPhase(const QString& file)
{
    QTemporaryDir folder;
    prepareWindow(folder);
    PassageMainWindow window;
    window.resize(1280, 900);
    window.show();
    // Handles the pending events of the empty window before the clock starts, so they aren't
    // measured.
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    FirstPaint paint(clock);
    qApp->installEventFilter(&paint);
    QEventLoop loop;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(kTickMs);
    // Zero is the clock's start, and openFile runs before any tick can fire: an open that blocks
    // for 40 ms makes the first gap at least 40 ms.
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 total = -1;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&]() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
        if (allArrived(window) && paint.at >= 0) {
            total = now;
            loop.quit();
        }
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&]() {
        clock.start();
        ticks.start();
        window.openFile(file);
    });
    loop.exec();
    qApp->removeEventFilter(&paint);
    const int pages = window.curCenterWidget() ? window.curCenterWidget()->getPageCount() : 0;
    if (total < 0)
        return QString();
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(ms(total))
        .arg(ms(paint.at))
        .arg(ms(longest))
        .arg(peakRssKb())
        .arg(pages);
}
