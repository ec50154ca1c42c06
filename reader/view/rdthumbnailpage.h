#ifndef RDTHUMBNAILPAGE_H
#define RDTHUMBNAILPAGE_H

#include <QList>
#include <QSize>
#include <QWidget>

class QImage;
class QScrollArea;
class QSize;
class RdThumbnailItem;

// The side panel's scrollable column of page thumbnails; at most one, the current, is marked.
class RdThumbnailPage : public QWidget
{
    Q_OBJECT
public:
    explicit RdThumbnailPage(QWidget* parent = nullptr);

    void addItem(const QImage& image);
    // Appends count thumbnails without pictures, laid out once.
    void addEmptyItems(int count);
    // Adds nothing when the file is missing.
    void addItem(const QString& path);
    // Indexes outside the list are ignored, here and in setItemChecked.
    void setItemImage(int index, const QImage& image);
    void setItemChecked(int index);
    void resizeUi();
    // The size of every thumbnail.
    static QSize itemSize();

signals:
    void sigItemClicked(int index);
    // The thumbnails first .. last can be seen, after each scroll, resize and layout.
    void sigItemsInView(int first, int last);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onItemClicked();

private:
    void append(const QImage& image);
    void reportItemsInView();
    void makeCurrent(RdThumbnailItem* item);
    void place(int index);
    int contentHeight() const;

    QScrollArea* m_scrollArea;
    QWidget* m_content;
    QList<RdThumbnailItem*> m_items;
    RdThumbnailItem* m_current = nullptr;
};

#endif
