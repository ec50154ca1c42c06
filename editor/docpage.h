#ifndef DOCPAGE_H
#define DOCPAGE_H

#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>

class CT_SealData;
class DocBlock;
class DocTextBlock;
class DocLayer;
class DocPassage;
class QAction;
class QGraphicsProxyWidget;
class QMenu;
class TempCanvas;

// One page of the editable document: a view of its own scene, sized to the page at 96 dpi times the
// zoom, with frames in three layers, mouse states for drawing and moving frames, the line canvas and
// the page's context menu. Sizes are millimetres, positions scene pixels.
class DocPage : public QGraphicsView
{
    Q_OBJECT
public:
    enum Layer { Body = 0, Foreground = 1, Background = 2 };
    enum BlockFlag { Idle = 0, ReadyToDraw = 1, Drawing = 2, Moving = 3, ResizingImage = 4, PlacingSeal = 5 };
    // Where frames made on the page go and what a frame drawn with the mouse carries.
    struct InsertBlockInfo
    {
        InsertBlockInfo(Layer layer = Body, int blockType = 0) : layer(layer), blockType(blockType) {}
        Layer layer;
        int blockType;
    };

    // The A4 page, 210 x 297 mm.
    explicit DocPage(QWidget* parent = nullptr);
    // A hidden page of that size in millimetres; `scale` is only stored.
    DocPage(double width, double height, double scale, QWidget* parent = nullptr);
    ~DocPage() override;

    DocPassage* getPassage() const;
    // The unscaled size in pixels.
    QSize getSize() const;
    // The scene over `area` (scene pixels) as it looks at zoom 1 on the view's background, whatever
    // the view's zoom and scrolling, without the frames' focus marks.
    QImage renderArea(const QRect& area) const;
    double getWidth() const;
    double getHeight() const;
    // The working area's switch and its rectangle in millimetres, as setWorkingArea stored them.
    bool usesWorkingArea() const;
    QRectF getWorkingArea() const;
    double getZoom() const;
    bool hasBlock(DocBlock* block) const;
    DocLayer* getForegroundLayer() const;
    DocLayer* getBodyLayer() const;
    DocLayer* getBackgroundLayer() const;
    DocLayer* getLayer(DocPage::Layer layer) const;
    void setPageNo(int pageNo);
    int getCurrentPageNo() const;
    DocPage* getCurrentPage();
    void setCurrentPageLiving(bool living);
    void SetPageStatu(int statu);
    int GetPageStatu() const;
    bool isEditedAble() const;
    BlockFlag getBlockFlag() const;
    QMenu* getMenu(QList<QGraphicsItem*>& items);

public slots:
    void setSize(double width, double height);
    void setPassage(DocPassage* passage);
    void addBlock(DocBlock* block, DocPage::Layer layer);
    void addImage();
    void addTable();
    void addPathTable();
    // Scene pixels; equal points (a click) add nothing.
    void onCreatePath(const QPointF& startPoint, const QPointF& endPos);
    void changeBlockLayer(DocBlock* block, DocPage::Layer layer);
    void addItem(QGraphicsItem* item);
    QGraphicsProxyWidget* addWidget(QWidget* widget, Qt::WindowFlags wFlags);
    QGraphicsProxyWidget* addWidget(QWidget* widget);
    void setBlockFlag(DocPage::BlockFlag flag);
    void setInsertBlockType(DocPage::InsertBlockInfo blockInfo);
    void remove();
    // `scale` is relative to the current zoom; factors that are not finite and above 0 are refused.
    void setScale(double scale);
    void setWorkingArea(bool isUsingWorkingArea, double contentWidth, double contentHeight, double contentX,
                        double contentY);
    void insertPageBefore();
    void insertPageAfter();
    void dialogPageSetting();
    void setEditedAble(bool flag);
    void onChangeDrawStatus(bool status);

signals:
    void signals_page_actived(DocPage* page);
    void signals_insertTextBlock(DocTextBlock* textBlock);
    void signals_FinshSigned();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    void keepRemovedBlock(DocBlock* block);

private:
    void build(double width, double height, double scale);
    void init();
    void initMenu();
    void applyZoomedSize();
    void fitCanvas();
    InsertBlockInfo insertInfo() const;
    DocBlock* frameAt(const QPointF& point) const;
    void pressIdle(const QPointF& pointer);
    void finishSealPlacing();
    void addDrawnBlock(const QPointF& pointer);
    // To the passage the page has now; each emission reaches it once.
    void relayBlockSignals(DocBlock* block);
    void relayFormats(DocTextBlock* text);
    // Where addTable and addPathTable put a frame: centred, 0.8 of the page's width.
    QPointF tablePosition() const;
    double tableSide() const;
    void resizeImageFrame();
    void addPageEntries();

    DocPassage* passage = nullptr;
    QGraphicsScene* pageScene = nullptr;     // owned
    DocLayer* foregroundLayer = nullptr;     // owned
    DocLayer* bodyLayer = nullptr;           // owned
    DocLayer* backgroundLayer = nullptr;     // owned
    InsertBlockInfo* insertBlockInfo = nullptr; // owned; null until setInsertBlockType
    double pageWidth = 0;  // mm
    double pageHeight = 0; // mm
    double scale = 1.0;
    double zoom = 1.0;
    QPointF startPos;
    QPointF currentPos;
    BlockFlag blockFlag = Idle;
    QPointer<DocBlock> currentBlock;
    // Frames taken off the page; deleted with it unless another scene took them.
    QList<QPointer<DocBlock>> removedBlocks;
    QMenu* mainMenu = nullptr;   // owned
    QMenu* insertMenu = nullptr; // owned
    QMenu* pageMenu = nullptr;   // owned
    QAction* textBlockAction = nullptr;
    QAction* imageBlockAction = nullptr;
    QAction* tableAction = nullptr;
    QAction* settingAction = nullptr;
    QAction* beforeAction = nullptr;
    QAction* afterAction = nullptr;
    QAction* deletePageAction = nullptr;
    QAction* pageSettingAction = nullptr;
    bool editedAble = true;
    int pageNo = 1;
    bool currentPageLiving = false;
    int pageStatu = 0;
    bool isUsingWorkingArea = false;
    double contentWidth = 0;
    double contentHeight = 0;
    double contentX = 0;
    double contentY = 0;
    QVector<CT_SealData*>* sealDatas = nullptr; // owned
    TempCanvas* canvas = nullptr;               // owned
    bool drawModel = false;
};

#endif
