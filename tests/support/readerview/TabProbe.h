#ifndef TABPROBE_H
#define TABPROBE_H

#include <QString>

class QPointF;
class RdCenterWidget;
class RdPageItem;

// What the tests look at and do in one document tab, as a user would.
namespace TabProbe {

// The seal records the tab holds for page.
int recordCount(const RdCenterWidget& tab, int page);
// The entries of the side panel's signature list.
int listEntries(const RdCenterWidget& tab);
// The top line of a signature list entry ("由…签名").
QString listEntryTitle(const RdCenterWidget& tab, int index);
RdPageItem* pageOf(const RdCenterWidget& tab, int page);
// A left click through the view at a point of the page, as the user places a seal.
void clickPage(RdCenterWidget& tab, int page, const QPointF& pos);

}

#endif
