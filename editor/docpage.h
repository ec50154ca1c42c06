#ifndef DOCPAGE_H
#define DOCPAGE_H

#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVector>

#include <memory>

class CT_SealData;
class CT_Signature;
class DocBlock;
class References;
class Signature;
struct CertDetailInfo_st;
class DocTextBlock;
class DocLayer;
class DocPassage;
class DocSealBlock;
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

    // Seals. The page's seal file, signing certificate (PKCS#12) and PIN, for placing a seal; the
    // PIN is wiped when replaced and with the page.
    QString GetSealImg(QString picturePath, QString sealFile);
    void GetSignCert(QString path);
    // Asks for the PIN and logs on: -6 cancelled, 1 empty, else the seal engine's answer (0, -5).
    long LoginCert();
    static int GetHashAlgorithm(QString name);
    // 1 when a covered file changed (or there is nothing to check), else 0; the signature list
    // itself is not checked.
    static int VerifyAllFileHash(References* references);
    // The records of the seals on this page, made anew on each call; the page owns them.
    QVector<CT_SealData*>* GetALLSealData();
    // The tooltip of `block` for the seals at `point` (scene pixels).
    void GetCurrentSealData(DocBlock* block, QPointF point);
    void GetSelectSignature(DocPage* page);
    static void GetCertInfos(QString cert, long length, CertDetailInfo_st& info);
    static void deleteCertDetail(CertDetailInfo_st& info);
    static long VerifyCertsValiditys(QString cert, long length);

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
    // Signs the package in the passage's working folder with the page's seal and shows the seal on
    // the background layer, centred on `qpoint` (scene pixels). 0 placed; otherwise nothing changed:
    // the package's files, the passage's list and its location are as they were.
    long addSeal(QPointF qpoint);
    // Emits the record (the receiver's) of each seal under the last recorded mouse position.
    void GetPointSealData();

signals:
    void signals_page_actived(DocPage* page);
    void signals_insertTextBlock(DocTextBlock* textBlock);
    void signals_FinshSigned();
    void signals_currentSealDataBlock(CT_SealData* ct_sealdata);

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
    long placeSeal(DocSealBlock& seal, QPointF point, std::unique_ptr<CT_SealData>& record);
    void showSeal(DocBlock& frame, QPointF point);
    // The entry's first signature when its stamp lies on this page, else null.
    const Signature* signatureOnPage(const CT_Signature* entry) const;
    bool sealHit(const Signature& signature, QPointF point) const;
    // A record of the signature as the reader's loader makes it, the file check only when asked.
    static CT_SealData* sealRecord(const Signature& signature, bool checkFiles);
    void clearSealDatas();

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
    QString sealPath;
    QString certPath;
    QString pin; // wiped when replaced and with the page
    QVector<CT_SealData*>* sealDatas = nullptr; // owned, with its records
    TempCanvas* canvas = nullptr;               // owned
    bool drawModel = false;
};

#endif
