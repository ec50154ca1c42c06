#ifndef RDCENTERWIDGET_H
#define RDCENTERWIDGET_H

#include "docmenttype.h"
#include "signatriggertype.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QQueue>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class CT_SealData;
class DocDataDelegate;
class OFD;
class QImage;
class QMouseEvent;
class QPainter;
class QPrinter;
class QResizeEvent;
class QSizeF;
class QTimer;
class RdAttributeDialog;
class RdDocView;
class RdLeftToolWidget;
class RdPkiDelegate;
class RdPdfOpening;
class RdPdfPages;
class RdPdfVerificationThread;
class RdProgressWidget;
class RdShowcertificationresults;
class RdSignTipsWidget;
class Signatures;
class TipsWidget;
struct PageInfo;
struct CertDetailInfo_st;
struct OfdDrawData;
struct fz_context;
struct fz_document;

// The name under which a certificate's display record travels in signals.
typedef struct CertDetailInfo_st CertDetailInfo;

// The widget of one open document inside a tab of the main window: side panel, signature banner,
// page view and loading overlay, with seal placement, saving and printing.
//
// Ownership: the tab owns its page seal holders with every record in them, the signing state, the
// OFD model it is given and its dialogs. The working folder (or working copy) stays while the tab
// lives, also after a save; it is removed with the tab unless the tab holds an unsaved seal.
class RdCenterWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(RdCenterWidget)
public:
    explicit RdCenterWidget(QWidget* parent = nullptr);
    // Wipes the stored PIN.
    ~RdCenterWidget() override;

    void setFilePath(const QString& path);
    QString getFilePath() const;
    void setTempPath(const QString& path);
    QString getTempPath() const;
    void setDocumentType(DocmentType type);
    DocmentType getDocumentType() const;
    void setPageCount(int count);
    int getPageCount() const;
    void setCollect();
    // Takes the delegate over.
    void addDocDelegate(DocDataDelegate* delegate);
    DocDataDelegate* getDocDelegate() const;
    // Keeps the loaded model alive: the signature list and the seal records point into it.
    void setOfdModel(const QSharedPointer<OFD>& model);
    void setPDFPageHeight(int height);
    // The page takes the records over.
    void addOfdPage(const QSizeF& size, QList<OfdDrawData*> list);
    // A page as the loader delivers it, taken in (page size, seal holder, the end of loading) in
    // slices of the event loop: a load delivers pages faster than the window can take them in at
    // once, and the window keeps answering meanwhile. The tab takes the page with its holder and
    // the records over; what is still waiting when the tab goes is released with it.
    void queueOfdPage(PageInfo* page, const QList<OfdDrawData*>& records);
    // A page of a ready image, with its thumbnail.
    void addPdfImageItem(const QImage& image);
    void addPageFinish();
    void loadFileFinish();
    void setProgress(double value);
    void setSealDataPath(const QString& path);
    void setCerDataPath(const QString& path);
    void turnToPage(int page);
    int getCurrenPage() const;
    void setZoomScale(double scale);
    double getZoomScale() const;
    void updatePagesImage(const QImage& image, int page);
    // Fills a PDF tab from the opening, which hands over its document and working copy: every page
    // at its size at once, blank until the render worker delivers it, and the signatures verified
    // off the GUI thread, listed with the banner when the verdict arrives.
    void loadPdf(RdPdfOpening& opening);
    // Lays a PDF tab's pages out at zoom, keeps the current page in view and re-renders what is in
    // view.
    void updateDocument(double zoom);
    // True while the signatures of a PDF tab are being verified.
    bool isVerifying() const;
    // Verifies a PDF tab's working copy again off the GUI thread and lists the newest signature of
    // the page when it arrives.
    void listNewestSignature(int page);
    bool isModify() const;

    // Seal records and banner. The holders and their records pass to the tab.
    void addPkiDelegate(RdPkiDelegate* holder);
    void updatePkiDelegate(RdPkiDelegate* holder);
    RdPkiDelegate* getCurrenRdPkiDelegate(int index) const;
    int getSignCounts() const;
    void updateCerInfo();

    // Seal placement: checks, PIN, logon, then every page in stamping mode.
    void stampFile();
    // A new file for a temporary seal picture in the private working folder.
    QString setImgPath();
    // Signs at once, without stamping mode; 0 signed.
    int addStampToFile(int page, const QPointF& pos);
    // Writes the document back over its file, keeping the working data; true when the file holds
    // what the tab shows (also when there was nothing to write). A failure is shown to the user.
    bool saveFile();
    // Writes the document into another file; the tab keeps its own file and its modified state.
    // Only an OFD package can be written so; a failure is shown to the user with its reason.
    bool saveAs(const QString& target);
    // Removes the working folder or working copy; only ever below the private working root.
    void clearTemp();
    // Asks for a printer, then prints every page that has arrived.
    void print();
    // Prints every page that has arrived, one per A4 sheet, scaled to fit at the top left; a PDF
    // tab renders its pages one at a time for the sheet. False when there was nothing to print or
    // the printer could not be started.
    bool printTo(QPrinter& printer);
    // Replaces each page picture by the image file of the delegate's page; the delegate's page count.
    int updateDocDataDelegate(DocDataDelegate* delegate);

signals:
    // The buffers of cerInfo and certList are released once the signal returns.
    void sigSignaturDetail(const CertDetailInfo& cerInfo, QList<CertDetailInfo> certList, bool isValid);
    void sigLoadProgress(int value);
    void sigPageChange(int page);
    void sigZoomIn();
    void sigZoomOut();
    void sigCerEmpty();
    void signals_SignFinsh(QString qsFilePath);
    void sigGetCertDetail(QByteArray qbCert, int nLenCert);
    // A PDF tab's verdict is listed and shown by the banner.
    void sigVerified();
    // A queued page was taken in; count is the document's page count.
    void sigPageArrived(int count);

public slots:
    void onCollected(bool collect);
    void onThumbnailChange(int index);
    void onResizeUi();
    void onStampFinish(int index, const QPointF& pos);
    void onSealClicked(int pageIndex, int sealIndex);
    void onItemClicked(SignaTriggerType type, int page, int index);
    void onScrollChange(int page);
    void getSealDataWithNoRect(int pageIndex, QPointF qpoint);
    void onLoadThumbnail();
    // Takes the record over.
    void onFinshSignOFD(CT_SealData* sealData, int npageno);

public:
    // A PDF tab's MuPDF handles, written by the main window; the tab releases them with itself.
    fz_context* fzContext = nullptr;   // owned
    fz_document* fzDocument = nullptr; // owned

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initBanner();
    void initPdfPages();
    // Asks for the PDF pages in view and their neighbours.
    void updateVisiblePages();
    void onPdfVerified();
    void onNewestVerified(RdPdfVerificationThread* thread, int page);
    // Adds the records of one page to its holder and shows them.
    void addPageRecords(RdPkiDelegate* holder, const QList<CT_SealData*>& records);
    // Lists the records of one page, the first at firstIndex, and folds them into the banner state.
    void showRecords(const QList<CT_SealData*>& records, int firstIndex);
    bool printPdfTo(QPrinter& printer, QPainter& painter);
    // Stops the PDF workers, then releases the document and its context.
    void releasePdf();
    void pageArrived();
    void takeQueuedPages();
    void takeQueuedPage(PageInfo* page, const QList<OfdDrawData*>& records);
    // Deletes the signing state with a signature list it made itself.
    void dropDocDelegate();
    void showProperties(CT_SealData* sealData, int page);
    bool askPin();
    // The stamped seal picture on the page becomes the record's, or goes again when signing failed.
    void settleStampedSeal(int page, bool signedOk);
    void listRecord(CT_SealData* record, int index);
    void foldRecord(CT_SealData* record);
    CT_SealData* recordAt(int page, int index) const;
    bool saveOfd();
    bool savePdf();
    // Zips the working folder into the target.
    bool packTo(const QString& target);
    void showWriteFailure(const QString& target);
    void showSaveFailure(const QString& text);

    RdLeftToolWidget* leftWidget;
    TipsWidget* tipsWidget;
    RdSignTipsWidget* signTipsWidget;
    RdDocView* docView;
    RdProgressWidget* progressWidget;
    bool panelResizing = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int currentPage = 0;
    int pageCount = 0;
    bool hasSignature = false;
    bool allCertsTrusted = true;
    bool anyDocChanged = false;
    bool certified = false;
    bool hasTimestamp = false;
    int bannerCertLevel = 0;
    CT_SealData* bannerSeal = nullptr; // not owned
    DocDataDelegate* docDelegate = nullptr; // owned
    Signatures* loadedSignatures = nullptr; // the model's; a list the delegate makes later is the tab's
    QSharedPointer<OFD> ofdModel;
    QString sealPath;
    QString certPath;
    QString filePath;
    QString tempPath;
    QList<RdPkiDelegate*> pkiDelegates; // owned, with their records
    QString stampPin;
    int stampSealIndex = 0;
    RdAttributeDialog* attributeDialog; // owned, top-level
    bool modified = false;
    int pdfPageHeight = 0;
    RdPdfPages* pdfPages; // child
    RdPdfVerificationThread* verification = nullptr; // child, until its verdict is taken
    QList<RdPdfVerificationThread*> reverifications; // children, after signing, until their verdicts
    DocmentType documentType = Ofd;
    RdShowcertificationresults* resultDialog; // owned, top-level
    QTimer* thumbnailTimer;
    QTimer* queueTimer; // takes the next slice of queued pages
    QQueue<QPair<PageInfo*, QList<OfdDrawData*>>> queuedPages; // owned
    int thumbnailIndex = 0;
};

#endif
