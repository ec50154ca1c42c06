#ifndef DOCBLOCK_H
#define DOCBLOCK_H

#include "docpage.h"

#include <QGraphicsProxyWidget>
#include <QSizeF>

class DocImageBlock;
class DocLayer;
class DocPassage;
class DocPathBlock;
class DocSealBlock;
class DocTable;
class DocTextBlock;
class QAction;
class QMenu;

// The frame that places one content widget on a page: its layer and stacking value, size, mouse
// zones for resizing and moving, resize grip, focus, menu, removal and the change state that the
// OFD writer reads (0 written, anything else still to write).
class DocBlock : public QGraphicsProxyWidget
{
    Q_OBJECT
public:
    enum { Type = UserType + 1 };
    // Zones under a point and the frame's armed state.
    enum Status { None = 0, Resizing = 1, Moving = 2 };

    explicit DocBlock(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DocBlock() override;

    int type() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    DocPage::Layer Layer() const;
    DocLayer* getLayer() const;
    DocPage* getPage() const;
    DocPassage* getPassage() const;
    void SetChange(int change);
    int GetBlockChange() const;
    bool isInResizeArea(QPointF point) const;
    int currentStatus(QPointF pos) const;
    QMenu* getMenu();
    // Each answers for its own content only: a table frame is no text frame.
    bool isTextBlock() const;
    bool isImageBlock() const;
    bool isPathBlock() const;
    bool isSealBlock() const;
    bool isTableBlock() const;
    DocTextBlock* getTextBlock() const;
    DocImageBlock* getImageBlock() const;
    DocPathBlock* getPathBlock() const;
    DocSealBlock* getSealBlock() const;
    DocTable* getTableBlock() const;
    // Opens the size and position dialog on this frame.
    void sizeAndPositionDialog();

public slots:
    void setLayer(DocLayer* layer);
    void resize(double w, double h);
    void resize(QSizeF size);
    // As resize, but never below the frame's minimum size, so that the stored size is the real one.
    void resizeAtLeastMinimum(double w, double h);
    void setZValue(double z);
    void setPos(double x, double y);
    // Takes the frame off its scene and layer; whoever holds it (its page, at the latest) deletes it.
    void remove();
    void setWidget(QWidget* widget);
    // Null embeds nothing.
    void setWidget(DocTextBlock* textBlock);
    void setWidget(DocImageBlock* imageBlock);
    void setWidget(DocTable* table);
    void setWidget(DocPathBlock* pathBlock);
    void setWidget(DocSealBlock* SealBlock);
    void setShowBoundaryBox(bool flag);
    // Whether a focused frame paints its resize grip; off while the page is rendered as a picture.
    void setFocusMarksShown(bool shown);

signals:
    void signals_blockRemoved(DocBlock* block);
    void signal_resize(double x, double y, double width, double height);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private slots:
    void moveToForeground();
    void moveToBody();
    void moveToBackground();

private:
    QAction* newLayerAction(const QString& text, void (DocBlock::*slot)());
    void moveToLayer(DocPage::Layer target);
    bool onEditablePage() const;
    void paintHandle(QPainter* painter) const;
    bool hasTextArea() const;
    // The content's own menu, then the frame's entries.
    void addFrameEntries(QMenu* content, bool withSizeEntry);

    int status = None;
    QAction* sizePosAction;    // owned; the size and position dialog connects it
    QAction* deleteAction;     // owned
    QAction* foregroundAction; // owned
    QAction* bodyAction;       // owned
    QAction* backgroundAction; // owned
    QMenu* menu;               // owned; refilled by getMenu
    QMenu* layerMenu;          // owned
    DocLayer* layer = nullptr;
    QSizeF frameSize = QSizeF(-1, -1); // as last given to resize
    double restingZValue = 200; // the value given through setZValue, back after focus
    bool showBoundaryBox = false;
    bool focused = false;
    bool focusMarksShown = true;
    int change = 0;
    DocTextBlock* textBlock = nullptr;   // content, owned by the proxy
    DocImageBlock* imageBlock = nullptr; // content, owned by the proxy
    DocPathBlock* pathBlock = nullptr;   // content, owned by the proxy
    DocTable* table = nullptr;           // content, owned by the proxy
    DocSealBlock* sealBlock = nullptr;   // content, owned by the proxy
};

#endif
