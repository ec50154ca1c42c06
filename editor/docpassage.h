#ifndef DOCPASSAGE_H
#define DOCPASSAGE_H

#include "ST_Loc.h"

#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVector>

class CT_CommonData;
class CT_DocInfo;
class DocImageBlock;
class DocPage;
class DocPathBlock;
class DocSealBlock;
class DocTable;
class DocTextBlock;
class ID_Table;
class QScrollBar;
class QUndoStack;
class QVBoxLayout;
class Res;
class Signatures;

// The editable document: a scroll area of its pages, one below the other, with what belongs to the
// document as a whole (document information, signatures, public resources, ID table, working
// folders, undo stack, default page size and zoom). It relays its pages' block signals, so that an
// editor window listens to the passage alone.
class DocPassage : public QScrollArea
{
    Q_OBJECT
public:
    // Deleted when it is closed.
    explicit DocPassage(QWidget* parent);
    // Not deleted when it is closed.
    DocPassage();
    ~DocPassage() override;

    static DocPassage* createNewPassage();
    static DocPassage* createEmptyPassage();

    CT_DocInfo* getDocInfo() const;
    QString getUUID() const;
    // A private folder for the document's table pictures, made once per DocID.
    QString getTempSavePath();
    // Where the document's files would be stored; not made.
    QString getTempStorePath();
    QVector<DocPage*>* getPages();
    QString getFilePath() const;
    DocPage* getLastedActivedPage() const;
    int getLastedActivedPageIndex() const;
    int getPageIndex(DocPage* page) const;
    // Null outside the list.
    DocPage* getPage(int index) const;
    void setTableID(ID_Table* tableID);
    ID_Table* getTableID() const;
    // Where text blocks push their bold commands.
    QUndoStack* getUndoStack() const;
    void setPageImgCount(int count);
    int getPageImgCount() const;
    void setPageImgPath(QString path);
    QString getPageImgPath() const;
    double getScale() const;
    // Writes the page at zoom 1 as "<number>.jpg" into the folder beside `path` named after its
    // folder + "img/"; answers that folder, or "" when nothing was written.
    QString savePageAsImage(DocPage* page, QString path);

    // Read and assigned directly by the converters.
    QString version;
    QString docType;

public slots:
    void addPage(DocPage* page);
    void addPassage(QVector<DocPage*>& passage);
    void appendNewPage(DocPage* page);
    void appendNewPage();
    void insertPage(DocPage* page, int index);
    void removePage(int index);
    void removePage(DocPage* page);
    void setFilePath(QString filePath);
    void setVersion(QString version);
    void setDocType(QString docType);
    void setDocInfo(CT_DocInfo& docInfo);
    void setCommonData(CT_CommonData* commonData);
    CT_CommonData* getCommonData() const;
    void resetDocId();
    void updateEditTime();
    void testMessage();
    void adjustWidgetSize();
    void setDefaultPageSize(double default_width, double default_height);
    void activatePageDialog();
    void modifyPageSize(QVector<int>* ch_pages, double _width, double _height, bool isUsingWorkingArea,
                        double contentWidth, double contentHeight, double contentX, double contentY);
    void modifyDefaultPageSize(double default_width, double default_height, bool default_isUsingWorkingArea,
                               double default_contentWidth, double default_contentHeight, double default_contentX,
                               double default_contentY);
    void zoomIn();
    void zoomOut();
    // Factors that are not finite and above 0 are refused.
    void setScale(double scale);
    // Scrolls to the top of page n (1-based) at the current zoom.
    void showfocusPage(int index);
    void setCurrentActivedPage(DocPage* page);
    void setSignatureInfo(ST_Loc Signloc);
    ST_Loc getSignatureInfo() const;
    // Not owned: a list read from a package stays with its package model.
    void addSignatures(Signatures* psignatures);
    // A list made for the document's first seal, owned from then on; null drops the one owned.
    void keepSignatures(Signatures* made);
    Signatures* getSignatures() const;
    void setPublicRes(Res* res);
    // As setPublicRes, and the passage owns the resource from then on.
    void adoptPublicRes(Res* res);
    QVector<Res*>* getPublicRes();
    void setCurrTempPath(QString tempPath);
    QString getCurrTempPath() const;

signals:
    void signals_insertTextBlock(DocTextBlock* textBlock);
    void signals_removeTextBlock(DocTextBlock* textBlock);
    void signals_currentCharFormatChanged(QTextCharFormat fmt);
    void signals_currentBlockFormatChanged(QTextBlockFormat fmt);
    void signals_currentTextBlock(DocTextBlock* textBlock);
    void signals_currentImageBlock(DocImageBlock* imageBlock);
    void signals_currentTableBlock(DocTable* tableBlock);
    void signals_setEditable(bool flag);
    void signals_currentPathBlock(DocPathBlock* pathBlock);
    void signals_currentSealBlock(DocSealBlock* sealBlock);
    void signals_setDrawModel(bool status);
    void signals_FinshSeal();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Q_DISABLE_COPY(DocPassage)

    void build();
    void initUI();
    void initDocInfo();
    void placePage(DocPage* page, int layoutIndex);
    void relayout();
    void adjustScrollBarRange();
    void adjustScrollBar(QScrollBar* scrollBar, double factor);
    QString folderName(const QString& suffix);

    QUndoStack* undoStack;        // child of the passage
    CT_DocInfo* docInfo = nullptr; // owned
    CT_CommonData* commonData = nullptr;
    QVector<DocPage*> pages;       // children of pageContainer once added
    QSet<DocPage*> removedPages;   // hidden by removePage, shown again when they come back
    DocPage* lastedActivedPage = nullptr;
    ST_Loc signatureInfo;
    Signatures* signatures = nullptr;
    Signatures* ownSignatures = nullptr; // owned: made by seal placement
    QVector<Res*> publicRes;
    QVector<Res*> ownedRes; // owned; also listed in publicRes
    int pageImgCount = 0;
    QString filePath;
    QString currTempPath;
    QString pageImgPath;
    QVBoxLayout* pageLayout = nullptr; // belongs to pageContainer
    QWidget* pageContainer = nullptr;  // belongs to the scroll area
    double scale = 1.0;
    int margin = 20;
    int spacing = 20;
    ID_Table* tableID = nullptr;
    double default_width = 0;
    double default_height = 0;
    bool default_isUsingWorkingArea = false;
    double default_contentWidth = 0;
    double default_contentHeight = 0;
    double default_contentX = 0;
    double default_contentY = 0;
    // The table-picture folder and the DocID it was made for.
    QString tempSavePath;
    QString tempSaveDocId;
    // Stands in for a DocID that cannot name a folder.
    QString folderId;
};

#endif
