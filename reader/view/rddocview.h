#ifndef RDDOCVIEW_H
#define RDDOCVIEW_H

#include <QGraphicsView>
#include <QImage>
#include <QPointF>

class RdDocScene;

// The scrolling view of one document tab. OFD pages zoom through the view's transform; PDF pages are
// re-rendered by the tab, so for them the view only keeps the factor.
class RdDocView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit RdDocView(QWidget* parent = nullptr);

    RdDocScene* getScene() const;
    void addPageImage(const QImage& image);
    void addSeal(const QString& picturePath, const QRectF& rect, int page, int sealIndex);
    // Puts every page into stamping mode.
    void stampFile(const QString& picturePath, int sealIndex);
    void selectSeal(int page, int sealIndex);
    QImage getPageImage(int page);
    QImage getPageImage(int page, const QSize& fit);
    void turnToPage(int page);
    // Factors are kept within 10 % .. 800 %; a factor that is not above 0 is ignored.
    void setZoomScale(double zoom);
    void setZoomValue(double zoom);
    double getZoomScale() const;
    void updatesPageImage(const QImage& image, int page);
    void updatePageImage(const QImage& image, int page);

public slots:
    void onScrollValueChange(int val);

signals:
    void sigScrollChange(int page);
    void sigLoadProgress(int value);
    void sigStampFinish(int index, QPointF pos);
    void sigSealClicked(int pageIndex, int sealIndex);
    void sigZoomIn();
    void sigZoomOut();
    void sigSealDataWithNoRect(int pageIndex, QPointF qpoint);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;

private:
    static bool acceptZoom(double& zoom);

    RdDocScene* m_scene; // child of the view
    double m_zoomValue = 1.0;
};

#endif
