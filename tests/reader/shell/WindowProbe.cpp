/*
 * Finds the main window's parts through the widget tree and reads or drives them for the tests.
 * Menu actions and tool items are found by the text shown, tabs by their position, and the
 * window's slots are called by name. waitLoaded() runs the event loop until the tabs are complete,
 * so calls that read pages or banners belong after it. The message functions build the strings
 * that a test compares with recorded message boxes.
 */
#include "WindowProbe.h"

#include "passagemainwindow.h"
#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpagetoolwidget.h"
#include "rdsigntipswidget.h"
#include "rdtoolbaritem.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

namespace WindowProbe {

QByteArray pdfBytes()
{
    // It has the header and the end mark but no catalogue or pages: enough to be taken for a PDF,
    // not enough to be opened as one.
    return QByteArrayLiteral("%PDF-1.7\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes when it goes out of scope, before the
    // caller opens it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QList<QMenu*> menus(const PassageMainWindow& window)
{
    QList<QMenu*> found;
    // Every entry of the menu bar is expected to have a menu; menuAction() uses the pointers
    // unchecked.
    for (QAction* action : window.menuBar()->actions())
        found << action->menu();
    return found;
}

QAction* menuAction(const PassageMainWindow& window, const QString& text)
{
    for (QMenu* menu : menus(window)) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Tool items are direct children of the tool bar; the page and zoom tools keep their own buttons.
RdToolBarItem* toolItem(const PassageMainWindow& window, const QString& text)
{
    const auto* toolBar = window.findChild<QToolBar*>(QStringLiteral("maintoolbar"));
    for (RdToolBarItem* item : toolBar->findChildren<RdToolBarItem*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (item->toolTip() == text)
            return item;
    }
    return nullptr;
}

QTabWidget* tabs(const PassageMainWindow& window)
{
    // Direct children only, so that a tab widget deeper inside a document's tab is not taken for
    // the window's own.
    return window.centralWidget()->findChild<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

RdCenterWidget* tab(const PassageMainWindow& window, int index)
{
    // Null for an index without a tab.
    return qobject_cast<RdCenterWidget*>(tabs(window)->widget(index));
}

QString pageTool(const PassageMainWindow& window)
{
    const auto* tool = window.findChild<RdPageToolWidget*>();
    return tool->findChild<QLineEdit*>()->text() + QLatin1Char(' ') + tool->findChild<QLabel*>()->text();
}

void runAction(PassageMainWindow& window, ActionType type)
{
    // Called by name through the meta-object, so the slot need not be public. A failed call is
    // recorded as a test failure, but it returns from this helper only.
    QVERIFY(QMetaObject::invokeMethod(&window, "onActionType", Q_ARG(ActionType, type)));
}

bool waitLoaded(const PassageMainWindow& window, int count)
{
    const auto loaded = [&]() {
        // Tabs are counted first, since tab() below needs every index to exist.
        if (tabs(window)->count() != count)
            return false;
        for (int i = 0; i < count; ++i) {
            const RdCenterWidget* shown = tab(window, i);
            const auto* view = shown->findChild<RdDocView*>();
            // The view shows from the first page on: loaded means every page has arrived, and a
            // PDF tab's verdict too.
            if (!view || view->isHidden() || shown->getPageCount() == 0
                || view->getScene()->getListPageItem().size() != shown->getPageCount() || shown->isVerifying())
                return false;
        }
        return true;
    };
    const QDeadlineTimer deadline(60000);
    while (!loaded() && !deadline.hasExpired())
        QTest::qWait(10);
    // Asked once more after the loop, because the last wait may have brought the load to its end
    // just as the time ran out.
    return loaded();
}

QString banner(const RdCenterWidget& tab)
{
    return tab.findChild<RdSignTipsWidget*>()->findChild<QLabel*>()->text();
}

QString message(const char* source)
{
    // The source text must match the window's tr() text exactly, or the untranslated text comes
    // back.
    return QStringLiteral("提示|") + QCoreApplication::translate("PassageMainWindow", source);
}

QString pdfRefusal(const QString& file, const QString& reason)
{
    return message("\"%1\" cannot be opened as a PDF document.").arg(file) + QLatin1Char('\n') + reason;
}

}
