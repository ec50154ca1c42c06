#ifndef PASSAGEMAINWINDOW_H
#define PASSAGEMAINWINDOW_H

#include "actiontype.h"

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QTabWidget;
class QToolBar;
class RdAboutDialog;
class RdAddSignature;
class RdAgreementDialog;
class RdCertificateDialog;
class RdFeedBackDialog;
class RdHttpManager;
class RdMonitorPost;
class RdPageToolWidget;
class RdScaleToolWidget;
class RdToolBarItem;
class RdVersionUpdateDialog;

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

protected:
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
    void openPDFFile(const QString& filePath);
    void showMessage(const QString& text);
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
    RdVersionUpdateDialog* m_updateDialog = nullptr;
    RdFeedBackDialog* m_feedbackDialog = nullptr;
    RdAgreementDialog* m_agreementDialog = nullptr;
    bool m_agreementRefused = false;
    RdHttpManager* m_postClient = nullptr;
    RdMonitorPost* m_monitorPost = nullptr;
};

#endif
