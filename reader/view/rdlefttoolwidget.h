#ifndef RDLEFTTOOLWIDGET_H
#define RDLEFTTOOLWIDGET_H

#include "signatriggertype.h"

#include <QWidget>

class CT_SealData;
class QImage;
class QStackedWidget;
class RdDragWidget;
class RdLeftTitleWidget;
class RdLeftToolBar;
class RdSignaturePage;
class RdThumbnailPage;

// The document tab's side panel: a tool bar, a title row, the thumbnail and signature pages, and a drag edge
// on the right. It collapses to the tool bar and reopens at the width last set.
class RdLeftToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftToolWidget(QWidget* parent = nullptr);

    bool isCollect() const;
    void addThumbailItem(const QImage& image);
    void addEmptyThumbnails(int count);
    void setItemImage(int index, const QImage& image);
    void setThumbCheck(int page);
    // Opens the panel on the signature page; the tool bar's checked button stays as it is.
    void showSignatureWidget();
    // page is the 0-based page of the signature, index its place among that page's seal records; both come
    // back unchanged in sigItemClicked. The signer's name is read from the record's signer certificate.
    void addSignatureItem(CT_SealData* sealData, int page, int index);

    // Whether the pointer is over the drag edge.
    bool getResizeStatus() const;
    void setResizeStatus(bool status);
    // The width the panel reopens at.
    void setCurWidth(int width);

signals:
    void sigCollected(bool collect);
    void sigThumbnailChange(int index);
    // The thumbnails first .. last can be seen.
    void sigThumbnailsInView(int first, int last);
    void sigItemClicked(SignaTriggerType type, int page, int index);

public slots:
    // Collapses, whatever the argument.
    void onCollected(bool collect);
    void onThumbChecked(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onLeftToolBarClicked(int index, const QString& text);
    void onEnterStatus(bool enter);

private:
    QRect dragEdgeRect() const;

    QStackedWidget* m_pages;
    RdLeftToolBar* m_toolBar;
    RdLeftTitleWidget* m_title;
    RdThumbnailPage* m_thumbnailPage;
    RdSignaturePage* m_signaturePage;
    RdDragWidget* m_dragEdge;
    bool m_collapsed = false;
    bool m_onEdge = false;
    int m_expandedWidth;
    int m_entryCount = 0; // numbers the entries S1, S2, ...; never reset
};

#endif
