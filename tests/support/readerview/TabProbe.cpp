/*
 * Finds the parts of a tab by widget type, to read them or to click on them. The signature page
 * with its tree, and the document view, have to exist in the tab before the calls that use them.
 */
#include "TabProbe.h"

#include "rdcenterwidget.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdpageitem.h"
#include "rdpkidelegate.h"
#include "rdsignaturepage.h"

#include <QPointF>
#include <QTreeWidget>
#include <QtTest>

namespace TabProbe {

int recordCount(const RdCenterWidget& tab, int page)
{
    const RdPkiDelegate* holder = tab.getCurrenRdPkiDelegate(page);
    return holder ? holder->getCtSealData().size() : 0;
}

int listEntries(const RdCenterWidget& tab)
{
    return tab.findChild<RdSignaturePage*>()->findChild<QTreeWidget*>()->topLevelItemCount();
}

QString listEntryTitle(const RdCenterWidget& tab, int index)
{
    const QTreeWidgetItem* entry = tab.findChild<RdSignaturePage*>()->findChild<QTreeWidget*>()->topLevelItem(index);
    // An index outside the list gives an empty title.
    return entry ? entry->text(0) : QString();
}

RdPageItem* pageOf(const RdCenterWidget& tab, int page)
{
    return tab.findChild<RdDocView*>()->getScene()->getPage(page);
}

void clickPage(RdCenterWidget& tab, int page, const QPointF& pos)
{
    auto* view = tab.findChild<RdDocView*>();
    const QPointF scenePos = pageOf(tab, page)->mapToScene(pos);
    // Scrolling comes before the mapping to view coordinates, because it shifts the viewport and
    // would make an earlier position stale. It also brings the point into the visible area.
    view->centerOn(scenePos);
    const QPoint at = view->mapFromScene(scenePos);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

}
