#ifndef RDDOCSCENE_H
#define RDDOCSCENE_H

#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QVector>

class QSize;
class QSizeF;
class RdPageItem;
class RdRootItem;
struct OfdDrawData;

// The pages of one document, stacked 5 pixels apart and centred, with the stamping mode of seal
// placement: every page shows the seal as its cursor until one is clicked.
class RdDocScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit RdDocScene(QObject* parent = nullptr);
    ~RdDocScene() override;

    void init();
    // The page takes the records over.
    void addOfdPage(const QSizeF& size, const QList<OfdDrawData*>& list);
    void addPageItem(const QImage& image);
    // Null outside 0 .. count - 1.
    RdPageItem* getPage(int index) const;
    // The page's scene y, which also becomes the current page; 0 for a page that does not exist.
    int getPageY(int index);
    // The page at scene y, or the current page when y lies between pages or outside them.
    int getPageByPos(int y) const;
    void setPage(int index);
    int curPage() const;
    // Re-renders a raster page: every page is taken to be as high as image, without a top margin.
    void updatePageItem(const QImage& image, int page, int unused);
    // The page as it is drawn; a null image for a page that does not exist.
    QImage getPageImage(int page);
    // The same drawn as large as fits into `fit`, keeping its proportions: thumbnails are drawn
    // small at once rather than scaled down from the whole page.
    QImage getPageImage(int page, const QSize& fit);
    void addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex);
    void selectSeal(int page, int sealIndex);
    void initSealNormal();
    void setSealStatus(const QString& picturePath, int sealIndex);
    QList<RdPageItem*> getListPageItem() const;
    // Pages of these sizes, blank until their pictures arrive, stacked as placed pages are, in a
    // scene rectangle of their own. Called again with as many sizes, it resizes and moves the pages
    // and keeps their pictures.
    void layOutPages(const QVector<QSize>& sizes);
    // The picture of a laid-out page; the page keeps its size.
    void setPageImage(int page, const QImage& image);
    void dropPageImage(int page);
    // The pages that reach into scene rows top .. bottom; last below first when none does.
    void pagesBetween(qreal top, qreal bottom, int* first, int* last) const;
    void setScaleZoom(double scale);

public slots:
    void onRectChange(const QRectF& rect);
    void onCancelStamp();
    void onStampFinish(int index, const QPointF& pos);

signals:
    void sigStampFinish(int index, QPointF pos);
    void sigSealClicked(int pageIndex, int sealIndex);
    void sigSealDataWithNoRect(int pageIndex, QPointF qpoint);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void placePage(RdPageItem* item);
    // Adds the page at the end of the list, without placing it.
    void enrol(RdPageItem* item);
    void growRect(const QRectF& pageRect);
    QImage renderPage(const RdPageItem& item, const QSize& size);
    void centre(RdPageItem* item);

    QList<RdPageItem*> m_pages; // scene items, deleted with the scene
    int m_nextPageY = 5;
    QRectF m_rect; // the scene rectangle: every page, grown as pages come
    qreal m_centredWidth = -1; // the width the pages are centred on
    RdRootItem* m_rootItem = nullptr;
    int m_curPageIndex = 0;
};

#endif
