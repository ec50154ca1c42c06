#ifndef PASSAGEMAINWINDOW_H
#define PASSAGEMAINWINDOW_H

#include "CertDetailInfo.h"
#include "actiontype.h"
#include "docmenttype.h"
#include "rdpdffailure.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class OFD;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QTabWidget;
class QToolBar;
class RdAboutDialog;
class RdCenterWidget;
class RdAddSignature;
class RdAgreementDialog;
class RdCertificateDialog;
class RdFeedBackDialog;
class RdHttpManager;
class RdMonitorPost;
class RdPageToolWidget;
class RdParseOfd;
class RdScaleToolWidget;
class RdToolBarItem;
class RdVersionUpdateDialog;
class Signatures;
struct OfdDrawData;
struct PageInfo;

// The reader's main window: menus, tool bar with page and zoom tools, one tab per open document and the
// signing-material panel beside them. Every command carries an ActionType and goes through one
// dispatcher; the commands that need a document are switched as a group. GUI thread only.
class PassageMainWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY(PassageMainWindow)
public:
    explicit PassageMainWindow(QWidget* parent = nullptr);
    ~PassageMainWindow() override;

    // Runs the agreement dialog modally when the terms were not accepted yet. False when the user
    // refused them: the application is quitting and nothing may be opened.
    bool checkFirstUse();

    // Ends every document as answering "不保存" would: nothing is asked or saved, loads stop and the
    // working data goes.
    void discardDocuments();

    void setToolItemEnable(ActionType type, bool enable);
    void setSomeToolItemEnable(const QList<ActionType>& types, bool enable);
    // The same for every command that needs a document.
    void setNoDocEnable(bool enable);

public slots:
    void checkUpdate();
    // Opens one document into a new tab; a path that is not a regular file gets a message and no tab.
    void openFile(const QString& filePath);
    // The file dialog, then the document and the preset signing files.
    void openFile();
    void changeCurrentPassage(int index);
    // Closes the tab; one with unsaved changes asks first (RdSaveQuestion) and stays when the user
    // cancels or its save fails. A load still running for it is cancelled.
    void closePassageRequest(int index);
    // The current tab, or null without one.
    RdCenterWidget* curCenterWidget() const;
    // False without a document or when the tab could not write its file.
    bool saveFile();
    void saveFileAs();
    void printPassage();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void onActionType(ActionType type);
    void onActionTrigger(bool trigger);
    void onToolItemClicked();
    void onToolBarHover(const QString& tips);
    void onToolBarLeave();
    void slots_sealSetting();
    void slots_aboutDlgShow();
    void onCerEmpty();
    void onSendSign(Signatures* sign, QString qsTempPath, QSharedPointer<OFD> model);
    void onPageFinish(PageInfo* page, QList<OfdDrawData*> dataList);
    void onLoadFileProgress(double value);
    void onParseFailed(QString filePath, QString reason);
    void onRecordsIncomplete(QString filePath, QString reason);
    void onPageTurn(int page);
    void onZoomChanged(double scale);
    // After a PDF stamp in the current tab: its working copy is verified again and the newest
    // signature joins the current page.
    void onReLoadDocSignInfo(QString qsFilePath);
    void onSignCertPath(QString path);
    void onSealPath(QString path);
    void slots_getCertificate(QByteArray qbCert, int nLenCert);
    void slots_showCertificateDlg(const CertDetailInfo_st& cerInfo, QList<CertDetailInfo_st> infoList, bool isValid);

private:
    void init();
    void initStyle();
    void initAction();
    void initAgreementDialog();
    void initDialogs();
    void addAction(const QStringList& texts, const QStringList& names, const QList<QKeySequence::StandardKey>& keys,
                   const QList<ActionType>& types, QMenu* menu, QToolBar* toolbar);
    void addToolItem(const QStringList& texts, const QStringList& names, const QList<ActionType>& types,
                     QToolBar* toolbar);
    void addToolBarSpacer(QToolBar* toolbar);
    void showVersionCheck();
    void showFeedback();
    void openOfdFile(const QString& filePath);
    RdCenterWidget* newTab(const QString& filePath);
    void initCertAndStampPath();
    // Opens, renders and verifies the whole file into a new tab; a failure gives a message and no tab.
    void openPDFFile(const QString& filePath);
    // The tab of the loader that sent the signal being handled; null once that tab was closed.
    RdCenterWidget* loadingTab() const;
    // The loader has sent all it will send.
    void forgetLoader(RdParseOfd* loader);
    // Cancels and joins the loader, then takes in what it had already sent, which finds no tab.
    void stopLoader(RdParseOfd* loader);
    void stopLoaders();
    // Settles the tab's unsaved changes as the user answers, then closes it; false when it stays.
    bool closeTab(RdCenterWidget* tab);
    // Closes the tab without a question; its load stops and its working data goes.
    void discardTab(RdCenterWidget* tab);
    void removeTab(int index);
    void showMessage(const QString& text);
    // The PDF box: the file and why it did not open, with the warning icon.
    void showPdfFailure(const QString& filePath, RdPdfFailure failure);
    // The local file a drag or drop carries in its first URL; empty for anything else.
    static QString droppedFile(const QMimeData* data);
    // Accepts a drag that carries a local file, ignores every other.
    static void answerDrag(QDragMoveEvent* event);

    QMenu* m_fileMenu = nullptr;
    QMenu* m_aboutMenu = nullptr;
    QToolBar* m_mainToolBar = nullptr;
    RdPageToolWidget* m_pageTool = nullptr;
    RdScaleToolWidget* m_zoomTool = nullptr;
    QTabWidget* tabWidget = nullptr;
    RdCertificateDialog* m_certificateDialog = nullptr;
    RdAddSignature* m_signaturePanel = nullptr;
    QWidget* m_centralWidget = nullptr;
    RdAboutDialog* m_aboutDialog = nullptr;
    QMap<QAction*, ActionType> actionMap;
    QMap<RdToolBarItem*, ActionType> toolItemMap;
    QList<RdCenterWidget*> centerWidgets; // owned, in tab order
    // Running loaders (owned) and their tabs; a null tab: the tab is gone, what arrives is dropped.
    QMap<RdParseOfd*, RdCenterWidget*> parseMap;
    // The kind of the document opened last; chooses the preset signing files.
    DocmentType docKind = Ofd;
    RdVersionUpdateDialog* m_updateDialog = nullptr;
    RdFeedBackDialog* m_feedbackDialog = nullptr;
    RdAgreementDialog* m_agreementDialog = nullptr;
    bool m_agreementRefused = false;
    RdHttpManager* m_postClient = nullptr;
    RdMonitorPost* m_monitorPost = nullptr;
};

#endif
