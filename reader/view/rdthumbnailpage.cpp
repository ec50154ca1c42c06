/*
 * Stacks thumbnails at a fixed pitch in a scroll area, so positions and visible indexes come from
 * plain arithmetic. Items are appended with their list index as id, which links a clicked item to
 * its page. Layout changes and scrolling end in reportItemsInView, which tells listeners which
 * pictures are wanted; these come back through setItemImage. Clicks and setItemChecked share
 * makeCurrent, which keeps a single item marked.
 */
#include "rdthumbnailpage.h"

#include "rdlog.h"
#include "rdthumbnailitem.h"

#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

namespace {
const int kItemWidth = 160;
const int kItemHeight = 104;
const int kGap = 10;
}

RdThumbnailPage::RdThumbnailPage(QWidget* parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_content(new QWidget)
{
    m_scrollArea->viewport()->setStyleSheet(QStringLiteral("background-color:transparent;"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content widget, which was created without a parent.
    m_scrollArea->setWidget(m_content);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &RdThumbnailPage::reportItemsInView);
}

void RdThumbnailPage::addItem(const QImage& image)
{
    append(image);
    // Only the new item is placed: pages arrive one by one, thousands of them.
    m_content->setFixedSize(width(), contentHeight());
    place(m_items.size() - 1);
    reportItemsInView();
}

void RdThumbnailPage::addEmptyItems(int count)
{
    for (int i = 0; i < count; ++i)
        append(QImage());
    resizeUi();
}

void RdThumbnailPage::append(const QImage& image)
{
    auto* item = new RdThumbnailItem(m_content);
    // Sized before the image is set, since the item fits the picture to its size at that moment.
    item->resize(kItemWidth, kItemHeight);
    item->setImage(image);
    // A child added to a parent that is already visible stays hidden until it is shown.
    item->show();
    // Read before the append, so the id equals the item's index.
    item->setID(m_items.size());
    m_items.append(item);
    connect(item, &RdThumbnailItem::sigClicked, this, &RdThumbnailPage::onItemClicked);
}

QSize RdThumbnailPage::itemSize()
{
    return QSize(kItemWidth, kItemHeight);
}

void RdThumbnailPage::reportItemsInView()
{
    if (m_items.isEmpty())
        return;
    const int top = m_scrollArea->verticalScrollBar()->value();
    const int bottom = top + m_scrollArea->viewport()->height();
    // The pitch is 114 pixels: scrolled to 228 with a viewport 400 high, this reports items 2 to 5
    // (628 / 114). The cap matters when the list ends above the viewport's bottom.
    emit sigItemsInView(top / (kItemHeight + kGap), qMin(bottom / (kItemHeight + kGap), m_items.size() - 1));
}

void RdThumbnailPage::addItem(const QString& path)
{
    if (QFileInfo(path).isFile())
        addItem(QImage(path));
}

void RdThumbnailPage::setItemImage(int index, const QImage& image)
{
    if (index >= 0 && index < m_items.size())
        m_items.at(index)->setImage(image);
}

void RdThumbnailPage::setItemChecked(int index)
{
    if (index >= 0 && index < m_items.size())
        makeCurrent(m_items.at(index));
}

void RdThumbnailPage::resizeUi()
{
    m_content->setFixedSize(width(), contentHeight());
    for (int i = 0; i < m_items.size(); ++i)
        place(i);
    reportItemsInView();
}

void RdThumbnailPage::place(int index)
{
    m_items.at(index)->move(m_content->width() / 2 - kItemWidth / 2, (kItemHeight + kGap) * index);
}

void RdThumbnailPage::resizeEvent(QResizeEvent*)
{
    m_scrollArea->setGeometry(rect());
    resizeUi();
    qCDebug(lcReader) << "thumbnails: viewport width" << m_scrollArea->viewport()->width() << "content width"
             << m_content->width();
}

void RdThumbnailPage::onItemClicked()
{
    auto* item = qobject_cast<RdThumbnailItem*>(sender());
    if (!item)
        return;
    makeCurrent(item);
    emit sigItemClicked(item->id());
}

void RdThumbnailPage::makeCurrent(RdThumbnailItem* item)
{
    // The previous item is unmarked only if it is a different one; on the first call there is
    // none.
    if (m_current && m_current != item)
        m_current->setChecked(false);
    item->setChecked(true);
    m_current = item;
}

int RdThumbnailPage::contentHeight() const
{
    // The last item has no gap below it: three items take 3 x 114 - 10 = 332 pixels.
    return m_items.isEmpty() ? 0 : (kItemHeight + kGap) * m_items.size() - kGap;
}
