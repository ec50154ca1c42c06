/*
 * Runs the reader's main window: one tab per open document, with menus, tool bar and dialogs
 * around them. A click is mapped from its sender to an ActionType and dispatched by onActionType.
 * OFD files are parsed by loaders that report through signals, and parseMap tells which tab each
 * loader feeds; PDF files are opened before their tab exists. centerWidgets mirrors the order of
 * the tabs, so both change together, the list first. A loader is stopped or forgotten before its
 * tab is deleted, or its later signals would reach a dead tab.
 */
#include "passagemainwindow.h"

#include "docdatadelegate.h"
#include "pageinfo.h"
#include "rdaboutdialog.h"
#include "rdaddsignature.h"
#include "rdagreementdialog.h"
#include "rdagreementrecord.h"
#include "rdcenterwidget.h"
#include "rdcertificatedialog.h"
#include "rddocumentroute.h"
#include "rdfeedbackdialog.h"
#include "rdfilechooser.h"
#include "rdhttpmanager.h"
#include "rdmonitorpost.h"
#include "rdpagetoolwidget.h"
#include "rdparseofd.h"
#include "rdpdfopening.h"
#include "rdpkidelegate.h"
#include "rdscaletoolwidget.h"
#include "rdtoolbaritem.h"
#include "rdversionupdatedialog.h"
#include "CT_SealData.h"
#include "WorkRoot.h"
#include "rdlog.h"
#include "rdsavequestion.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

#include <utility>

namespace {
const char kWindowIcon[] = ":/icons/source/icons/Plumeta.png";
const char kStyleSheet[] = ":/qss/stylesheet.css";
// Marks a separator in the text lists of addAction and addToolItem. It is matched with contains(),
// so a caption holding this word becomes a separator too.
const char kSeparator[] = "seperate";
const char kMenuIcon[] = ":/icons/source/icons/menu/icon_%1_normal.png";
const char kToolIcon[] = ":/icons/source/icons/menu/icon_%1_press.png";
const char kToolDisabledIcon[] = ":/icons/source/icons/menu/icon_%1_disable.png";

const char kMenuBarStyle[] =
    "QMenuBar {background-color:rgb(59, 183, 120);}QMenuBar::item {background: transparent;color:white;}"
    "QMenuBar::item:selected {background: rgb(44, 153, 96);}QMenuBar::item:pressed {background: rgb(44, 153, 96);}"
    "QMenu{background:white;border:1px solid rgb(180, 180, 180)}"
    "QMenu::item {padding: 6px 25px 6px 30px;border: 1px solid transparent;}"
    "QMenu::item:selected {background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240)}"
    "QMenu::item:selected:disabled {background: rgb(231, 231, 231);}"
    "QMenu::icon:checked {background: rgb(241, 249, 246); border: 1px solid rgb(162, 219, 188);}"
    "QMenu::icon{padding:5px 0px 5px 10px}";

// The reason a PDF file did not open, as the user reads it.
QString pdfFailureText(RdPdfFailure failure)
{
    switch (failure) {
    case RdPdfFailure::Password:
        return QStringLiteral("文档受密码保护，无法打开");
    case RdPdfFailure::Certificate:
        return QStringLiteral("文档已使用证书加密，暂不支持打开");
    case RdPdfFailure::WorkingCopy:
        return QStringLiteral("无法在临时文件夹中建立文档的副本");
    default:
        return QStringLiteral("文件已损坏或不是完整的PDF文档");
    }
}

// The commands that need an open document, in the order they are switched.
const QList<ActionType> kDocumentActions = {Save,
                                            Print,
                                            SaveAs,
                                            ReservedAction17,
                                            ReservedAction25,
                                            ReservedAction26,
                                            ReservedAction27,
                                            ReservedAction19,
                                            ReservedAction20,
                                            InsertSeal,
                                            SealSetting};

const QSize kToolSize(170, 45);
const QSize kToolItemSize(30, 30);
const QSize kSpacerSize(10, 30);

// A template because QAction and the tool-bar widget share no base class with setEnabled(). A null
// widget is skipped, which lets callers pass on a lookup that found nothing.
template <typename T>
void switchEnabled(T* widget, bool enable)
{
    if (widget && widget->isEnabled() != enable)
        widget->setEnabled(enable);
}
}

PassageMainWindow::PassageMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    init();
    initStyle();
}

// Loaders run on threads of their own: they are cancelled and joined before the tabs go. The list is
// emptied first, since each tab that goes makes the tab widget report a new current tab.
PassageMainWindow::~PassageMainWindow()
{
    stopLoaders();
    qDeleteAll(std::exchange(centerWidgets, {}));
}

void PassageMainWindow::init()
{
    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("mainwidget"));
    m_centralWidget->setStyleSheet(QStringLiteral(
        "QWidget#mainwidget{background:white;border-bottom: 1px solid rgb(217, 217, 217);}"));
    auto* layout = new QHBoxLayout(m_centralWidget);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);
    tabWidget = new QTabWidget(m_centralWidget);
    layout->addWidget(tabWidget);
    setCentralWidget(m_centralWidget);
    tabWidget->setTabsClosable(true);

    initAction();
    connect(tabWidget, &QTabWidget::currentChanged, this, &PassageMainWindow::changeCurrentPassage);
    connect(tabWidget, &QTabWidget::tabCloseRequested, this, &PassageMainWindow::closePassageRequest);
    // The agreement dialog is built only while no acceptance is recorded; checkFirstUse takes a
    // null pointer to mean there is nothing to ask.
    if (!RdAgreementRecord().isAccepted())
        initAgreementDialog();
    statusBar()->addWidget(new QLabel(statusBar()));

    setMinimumSize(640, 800);
    setBackgroundRole(QPalette::Text);
    resize(1350, 950);
    setWindowTitle(QStringLiteral("Fennick"));
    setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));

    initDialogs();
    m_signaturePanel = new RdAddSignature(m_centralWidget);
    m_signaturePanel->setFixedWidth(260);
    m_signaturePanel->hide();
    layout->addWidget(m_signaturePanel);
    connect(m_signaturePanel, &RdAddSignature::signals_setCertPath_RdSW, this, &PassageMainWindow::onSignCertPath);
    connect(m_signaturePanel, &RdAddSignature::signals_setStampPath_RdSW, this, &PassageMainWindow::onSealPath);

    setAcceptDrops(true);
    showMaximized();

    m_updateDialog = new RdVersionUpdateDialog(this);
    m_updateDialog->resize(456, 478);
    m_updateDialog->hide();
    m_feedbackDialog = new RdFeedBackDialog(this);
    m_feedbackDialog->resize(550, 420);
    m_feedbackDialog->hide();

    m_postClient = new RdHttpManager(this);
    m_monitorPost = new RdMonitorPost(m_postClient, m_feedbackDialog, this);
    m_monitorPost->postUsageRecord();
}

void PassageMainWindow::initDialogs()
{
    m_certificateDialog = new RdCertificateDialog(this);
    m_certificateDialog->hide();
    m_certificateDialog->resize(530, 670);
    m_aboutDialog = new RdAboutDialog(this);
    m_aboutDialog->hide();
    m_aboutDialog->resize(460, 200);
}

void PassageMainWindow::initStyle()
{
    QFile file(QString::fromLatin1(kStyleSheet));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcReader) << Q_FUNC_INFO << "qss load failed";
        return;
    }
    setStyleSheet(QString::fromUtf8(file.readAll()));
}

void PassageMainWindow::initAgreementDialog()
{
    m_agreementDialog = new RdAgreementDialog(this);
    m_agreementDialog->setFixedSize(500, 370);
    m_agreementDialog->hide();
    connect(m_agreementDialog, &RdBaseDialog::sigAccepted, this, [this]() {
        RdAgreementRecord().setAccepted();
        m_agreementDialog->setAccept(true);
        m_agreementDialog->close();
    });
    connect(m_agreementDialog, &RdAgreementDialog::sigRefused, this, [this]() { m_agreementRefused = true; });
}

// exec() blocks until the dialog is closed, so the flag set by sigRefused is settled when it is
// read. Without a dialog the answer is true at once; false means the user refused.
bool PassageMainWindow::checkFirstUse()
{
    if (m_agreementDialog)
        m_agreementDialog->exec();
    return !m_agreementRefused;
}

void PassageMainWindow::checkUpdate()
{
    if (m_updateDialog)
        m_updateDialog->checkVersion();
}

void PassageMainWindow::initAction()
{
    QFont font;
    font.setPixelSize(13);
    menuBar()->setFont(font);
    menuBar()->setStyleSheet(QString::fromLatin1(kMenuBarStyle));
    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_aboutMenu = menuBar()->addMenu(tr("About"));

    addAction({tr("Open file"), tr("Save"), tr("Save as"), tr("Print")},
              {QStringLiteral("openfile"), QStringLiteral("save"), QStringLiteral("saveas"), QStringLiteral("print")},
              {QKeySequence::Open, QKeySequence::Save, QKeySequence::SaveAs, QKeySequence::Print},
              {OpenFile, Save, SaveAs, Print}, m_fileMenu, nullptr);
    addAction({tr("About"), tr("Feedback")}, {QStringLiteral("about"), QStringLiteral("feedback")}, {},
              {About, Feedback}, m_aboutMenu, nullptr);

    m_mainToolBar = addToolBar(QString());
    m_mainToolBar->setMovable(false);
    m_mainToolBar->setFixedHeight(45);
    m_mainToolBar->setObjectName(QStringLiteral("maintoolbar"));
    m_mainToolBar->setStyleSheet(QStringLiteral("QToolBar#maintoolbar{background:white;}"));
    addToolItem({tr("Open file"), tr("Save"), QLatin1String(kSeparator), tr("Insert seal"), tr("Seal setting")},
                {QStringLiteral("openfile"), QStringLiteral("save"), QStringLiteral("seal"), QStringLiteral("sealset")},
                {OpenFile, Save, InsertSeal, SealSetting}, m_mainToolBar);
    setSomeToolItemEnable({InsertSeal, SealSetting}, false);

    m_mainToolBar->addSeparator();
    m_pageTool = new RdPageToolWidget(this);
    m_pageTool->setFixedSize(kToolSize);
    m_mainToolBar->addWidget(m_pageTool);
    connect(m_pageTool, &RdPageToolWidget::sigTurnToPage, this, &PassageMainWindow::onPageTurn);
    m_mainToolBar->addSeparator();
    m_zoomTool = new RdScaleToolWidget(this);
    m_zoomTool->setFixedSize(kToolSize);
    m_mainToolBar->addWidget(m_zoomTool);
    connect(m_zoomTool, &RdScaleToolWidget::sigScaleChanged, this, &PassageMainWindow::onZoomChanged);

    setNoDocEnable(false);
}

// Builds actions from parallel lists and records each in actionMap, where onActionTrigger finds
// its command. A separator stands in texts only, so names and types hold one entry per real
// caption; keys does too, or is empty for no shortcuts. toolbar is used only when menu is null.
void PassageMainWindow::addAction(const QStringList& texts, const QStringList& names,
                                  const QList<QKeySequence::StandardKey>& keys, const QList<ActionType>& types,
                                  QMenu* menu, QToolBar* toolbar)
{
    int separators = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).contains(QLatin1String(kSeparator))) {
            if (menu)
                menu->addSeparator();
            else
                toolbar->addSeparator();
            ++separators;
            continue;
        }
        const int entry = i - separators;
        // Parented to the window so that it is released with it; the menu does not own its actions.
        auto* action = new QAction(texts.at(i), this);
        action->setStatusTip(texts.at(i));
        if (!keys.isEmpty())
            action->setShortcut(keys.at(entry));
        action->setIcon(QIcon(QString::fromLatin1(kMenuIcon).arg(names.at(entry))));
        if (menu)
            menu->addAction(action);
        else
            toolbar->addAction(action);
        actionMap.insert(action, types.at(entry));
        connect(action, &QAction::triggered, this, &PassageMainWindow::onActionTrigger);
    }
}

// The tool-bar counterpart of addAction, filling toolItemMap. The items are widgets and not plain
// actions, so each is wrapped in a QWidgetAction to sit in the bar, and a spacer after it makes
// the gap.
void PassageMainWindow::addToolItem(const QStringList& texts, const QStringList& names,
                                    const QList<ActionType>& types, QToolBar* toolbar)
{
    int separators = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).contains(QLatin1String(kSeparator))) {
            toolbar->addSeparator();
            ++separators;
            addToolBarSpacer(toolbar);
            continue;
        }
        // In the main tool bar "Insert seal" is text 3 and follows one separator, so entry is 3 -
        // 1 = 2, which picks "seal" and InsertSeal.
        const int entry = i - separators;
        auto* widgetAction = new QWidgetAction(this);
        auto* item = new RdToolBarItem(this);
        item->setImages(QString::fromLatin1(kToolIcon).arg(names.at(entry)),
                        QString::fromLatin1(kToolDisabledIcon).arg(names.at(entry)));
        item->setFixedSize(kToolItemSize);
        item->setToolTip(texts.at(i));
        item->setStatusTips(texts.at(i));
        widgetAction->setDefaultWidget(item);
        toolbar->addAction(widgetAction);
        toolItemMap.insert(item, types.at(entry));
        connect(item, &RdToolBarItem::sigClicked, this, &PassageMainWindow::onToolItemClicked);
        connect(item, &RdToolBarItem::sigHovered, this, &PassageMainWindow::onToolBarHover);
        connect(item, &RdToolBarItem::sigLeaved, this, &PassageMainWindow::onToolBarLeave);
        addToolBarSpacer(toolbar);
    }
}

void PassageMainWindow::addToolBarSpacer(QToolBar* toolbar)
{
    auto* spacer = new QLabel(this);
    spacer->setFixedSize(kSpacerSize);
    toolbar->addWidget(spacer);
}

// Looks the controls up backwards, from command to widget. Save has a tool item and a menu action,
// and both change; Print has only the action, so the first lookup gives null and is skipped. key()
// returns one match, so a command belongs on one control of each kind.
void PassageMainWindow::setToolItemEnable(ActionType type, bool enable)
{
    switchEnabled(toolItemMap.key(type, nullptr), enable);
    switchEnabled(actionMap.key(type, nullptr), enable);
}

void PassageMainWindow::setSomeToolItemEnable(const QList<ActionType>& types, bool enable)
{
    for (ActionType type : types)
        setToolItemEnable(type, enable);
}

// Despite the name, true turns the document commands on and false turns them off. The reserved
// types in the list have no control here and pass through without effect.
void PassageMainWindow::setNoDocEnable(bool enable)
{
    setSomeToolItemEnable(kDocumentActions, enable);
}

void PassageMainWindow::onActionTrigger(bool)
{
    const ActionType type = actionMap.value(qobject_cast<QAction*>(sender()), NoAction);
    qCDebug(lcReader) << Q_FUNC_INFO << type;
    onActionType(type);
}

void PassageMainWindow::onToolItemClicked()
{
    const ActionType type = toolItemMap.value(qobject_cast<RdToolBarItem*>(sender()), NoAction);
    qCDebug(lcReader) << Q_FUNC_INFO << type;
    onActionType(type);
}

// Menu and tool bar meet here, so a command acts the same from both. NoAction, given for an
// unknown sender, falls to the default and does nothing.
void PassageMainWindow::onActionType(ActionType type)
{
    switch (type) {
    case OpenFile:
        openFile();
        break;
    case Save:
        saveFile();
        break;
    case SaveAs:
        saveFileAs();
        break;
    case Print:
        printPassage();
        break;
    case InsertSeal:
        if (RdCenterWidget* tab = curCenterWidget())
            tab->stampFile();
        break;
    case SealSetting:
        slots_sealSetting();
        break;
    case About:
        slots_aboutDlgShow();
        break;
    case VersionUpdate:
        showVersionCheck();
        break;
    case Feedback:
        showFeedback();
        break;
    default:
        break;
    }
}

void PassageMainWindow::showVersionCheck()
{
    if (m_updateDialog->isNewVersion()) {
        m_updateDialog->show();
        return;
    }
    QMessageBox::information(this, tr("Version update"), tr("No new version detected"), QMessageBox::Ok);
}

void PassageMainWindow::showFeedback()
{
    m_feedbackDialog->initNormal();
    m_feedbackDialog->exec();
}

void PassageMainWindow::onToolBarHover(const QString& tips)
{
    statusBar()->showMessage(tips);
}

void PassageMainWindow::onToolBarLeave()
{
    statusBar()->showMessage(QString());
}

void PassageMainWindow::slots_sealSetting()
{
    m_signaturePanel->setVisible(m_signaturePanel->isHidden());
}

void PassageMainWindow::slots_aboutDlgShow()
{
    m_aboutDialog->show();
}

void PassageMainWindow::onCerEmpty()
{
    if (m_signaturePanel->isHidden())
        m_signaturePanel->show();
}

void PassageMainWindow::openFile()
{
    const QString filePath = RdFileChooser::getOpenFileName(this, tr("Choose an ofd/pdf document file!"), QString(),
                                                            tr("OFD/PDF files(*.ofd *.pdf)"));
    if (filePath.isEmpty())
        return;
    qCDebug(lcReader) << filePath;
    openFile(filePath);
    // Runs after the open because openOfdFile and openPDFFile set docKind, which decides the
    // default certificate and seal.
    initCertAndStampPath();
}

// docKind is the kind of the document opened last. Pdf picks seal.png and pdf.pfx, otherwise
// Seal.esl and SM2.pfx are taken, in both cases from the program's own folder.
void PassageMainWindow::initCertAndStampPath()
{
    const QString folder = QCoreApplication::applicationDirPath();
    const bool pdf = docKind == Pdf;
    m_signaturePanel->setSealPath(folder + (pdf ? QStringLiteral("/seal.png") : QStringLiteral("/Seal.esl")));
    m_signaturePanel->setCerPath(folder + (pdf ? QStringLiteral("/pdf.pfx") : QStringLiteral("/SM2.pfx")));
}

// Takes paths from the file dialog and from a drop. isFile() turns away folders and missing paths
// before a tab is made; whatever isPdf() does not claim is tried as OFD.
void PassageMainWindow::openFile(const QString& filePath)
{
    if (!QFileInfo(filePath).isFile()) {
        showMessage(tr("\"%1\" is not a document file that can be opened.").arg(filePath));
        return;
    }
    if (RdDocumentRoute::isPdf(filePath)) {
        openPDFFile(filePath);
        return;
    }
    openOfdFile(filePath);
}

// The tab appears at once and the loader fills it: sigSendSign brings the model and the working
// folder, sigPageFinish brings the pages, and sigParseFailed takes the tab away again.
void PassageMainWindow::openOfdFile(const QString& filePath)
{
    setNoDocEnable(true);
    docKind = Ofd;
    RdCenterWidget* tab = newTab(filePath);
    tab->setCollect();
    tab->show();
    tab->setDocumentType(Ofd);
    tab->setFilePath(filePath);

    auto* loader = new RdParseOfd;
    // Queued explicitly, because onPageFinish deletes the loader after the last page and must not
    // do so inside the loader's own emit.
    connect(loader, &RdParseOfd::sigPageFinish, this, &PassageMainWindow::onPageFinish, Qt::QueuedConnection);
    connect(loader, &RdParseOfd::sigProgress, this, &PassageMainWindow::onLoadFileProgress);
    connect(loader, &RdParseOfd::sigSendSign, this, &PassageMainWindow::onSendSign);
    connect(loader, &RdParseOfd::sigParseFailed, this, &PassageMainWindow::onParseFailed);
    connect(loader, &RdParseOfd::sigRecordsIncomplete, this, &PassageMainWindow::onRecordsIncomplete);
    // Entered before startParse so that the first signal already finds its tab; what arrives from
    // a loader without a tab is released and not shown.
    parseMap.insert(loader, tab);
    loader->startParse(filePath);
}

RdCenterWidget* PassageMainWindow::newTab(const QString& filePath)
{
    auto* tab = new RdCenterWidget;
    connect(tab, &RdCenterWidget::sigGetCertDetail, this, &PassageMainWindow::slots_getCertificate);
    connect(tab, &RdCenterWidget::sigSignaturDetail, this, &PassageMainWindow::slots_showCertificateDlg);
    connect(tab, &RdCenterWidget::sigPageChange, m_pageTool, &RdPageToolWidget::setCurrentPage);
    connect(tab, &RdCenterWidget::sigZoomIn, m_zoomTool, &RdScaleToolWidget::onZoomInClicked);
    connect(tab, &RdCenterWidget::sigZoomOut, m_zoomTool, &RdScaleToolWidget::onZoomOutClicked);
    connect(tab, &RdCenterWidget::sigCerEmpty, this, &PassageMainWindow::onCerEmpty);
    // The page tool shows the current document only, whichever is still loading.
    connect(tab, &RdCenterWidget::sigPageArrived, this, [this, tab](int count) {
        if (tab != curCenterWidget())
            return;
        m_pageTool->setTotalPage(count);
        m_pageTool->setCurrentPage(tab->getCurrenPage());
    });
    tab->resize(tabWidget->size());
    // The list grows before the tab widget does: adding the first tab makes it current and calls
    // changeCurrentPassage at once, which looks the tab up by index.
    centerWidgets.append(tab);
    tabWidget->addTab(tab, filePath.section(QLatin1Char('/'), -1));
    tabWidget->setCurrentIndex(tabWidget->count() - 1);
    return tab;
}

// Meaningful only in a slot called by a loader's signal. The sender serves as a key and is not
// dereferenced, because stopLoader has already deleted the loader when its queued signals run.
// Null means the document is no longer shown.
RdCenterWidget* PassageMainWindow::loadingTab() const
{
    return parseMap.value(static_cast<RdParseOfd*>(sender()), nullptr);
}

void PassageMainWindow::onSendSign(Signatures* sign, QString qsTempPath, QSharedPointer<OFD> model)
{
    RdCenterWidget* tab = loadingTab();
    if (!tab) {
        // Nobody shows this document any more: its working folder goes now.
        WorkRoot::removePath(qsTempPath);
        return;
    }
    auto* delegate = new DocDataDelegate;
    delegate->addSignatures(sign);
    delegate->setTempPath(qsTempPath);
    // The tab is given a share of the model, as seal records point into it and must stay valid
    // after the loader is deleted.
    tab->setOfdModel(model);
    tab->addDocDelegate(delegate);
    tab->setTempPath(qsTempPath);
}

void PassageMainWindow::onPageFinish(PageInfo* page, QList<OfdDrawData*> dataList)
{
    auto* loader = static_cast<RdParseOfd*>(sender());
    RdCenterWidget* tab = loadingTab();
    // Worked out before the page is handed to the tab, since it is not touched afterwards. With 12
    // pages the last one has index 11, and 12 == 11 + 1.
    const bool last = page->pageCount == page->index + 1;
    if (tab) {
        tab->queueOfdPage(page, dataList);
        if (last)
            forgetLoader(loader);
        return;
    }
    // With no tab to take them, the page and all it brought are released here. The seal records
    // are reached through pkiDelegate, which does not own them, so they go before it, and it goes
    // before the page that points to it.
    qDeleteAll(dataList);
    qDeleteAll(page->pkiDelegate->getCtSealData());
    delete page->pkiDelegate;
    delete page;
}

void PassageMainWindow::onLoadFileProgress(double value)
{
    if (RdCenterWidget* tab = loadingTab())
        tab->setProgress(value);
}

void PassageMainWindow::onParseFailed(QString filePath, QString reason)
{
    RdCenterWidget* tab = loadingTab();
    if (!tab)
        return;
    // The loader leaves parseMap before its tab is deleted, so the map keeps no dead tab. The
    // message comes last because its event loop lets further signals and clicks in, and the lists
    // must be settled by then.
    forgetLoader(static_cast<RdParseOfd*>(sender()));
    removeTab(centerWidgets.indexOf(tab));
    showMessage(tr("\"%1\" cannot be opened: %2").arg(filePath, reason));
}

void PassageMainWindow::onRecordsIncomplete(QString filePath, QString reason)
{
    if (loadingTab())
        showMessage(tr("\"%1\" is shown incomplete: %2").arg(filePath, reason));
}

// Used when a loader has delivered its last page or failed; one still at work goes through
// stopLoader, which also releases what it had queued.
void PassageMainWindow::forgetLoader(RdParseOfd* loader)
{
    parseMap.remove(loader);
    delete loader;
}

// The null entry cuts the loader off from its tab before it is deleted. sendPostedEvents then
// delivers what other loaders have queued too, so other documents may gain pages or lose their tab
// before this returns; callers must look up indexes and entries afresh.
void PassageMainWindow::stopLoader(RdParseOfd* loader)
{
    parseMap.insert(loader, nullptr);
    delete loader;
    // What the loader sent before it stopped is still queued here; it finds no tab and is released.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    parseMap.remove(loader);
}

// The first key is read anew each round, since stopLoader can also drop the entries of other
// loaders and would spoil an iterator.
void PassageMainWindow::stopLoaders()
{
    while (!parseMap.isEmpty())
        stopLoader(parseMap.firstKey());
}

// The index is -1 once the last tab has gone, and the list is already empty while the destructor
// deletes the tabs; value() gives null in both cases and the tools are left alone.
void PassageMainWindow::changeCurrentPassage(int index)
{
    qCDebug(lcReader) << "index " << index;
    RdCenterWidget* tab = centerWidgets.value(index, nullptr);
    if (!tab)
        return;
    m_pageTool->setTotalPage(tab->getPageCount());
    m_pageTool->setCurrentPage(tab->getCurrenPage());
    m_zoomTool->setScale(tab->getZoomScale());
}

RdCenterWidget* PassageMainWindow::curCenterWidget() const
{
    // Relies on tab n being centerWidgets[n]. The tabs are not made movable, so only newTab and
    // removeTab have to keep this true. Without tabs currentIndex() is -1, which gives null.
    return centerWidgets.value(tabWidget->currentIndex(), nullptr);
}

void PassageMainWindow::closePassageRequest(int index)
{
    if (RdCenterWidget* tab = centerWidgets.value(index, nullptr))
        closeTab(tab);
}

// Returns true when the tab is gone and false when it stays. An unmodified document closes without
// a question; for a modified one, Save closes it only if the save succeeded, and the remaining
// answer drops the changes.
bool PassageMainWindow::closeTab(RdCenterWidget* tab)
{
    if (tab->isModify()) {
        const RdSaveQuestion::Answer answer = RdSaveQuestion::ask(this);
        // A failed save has told the user why; the tab and its seal stay.
        if (answer == RdSaveQuestion::Cancel || (answer == RdSaveQuestion::Save && !tab->saveFile()))
            return false;
    }
    discardTab(tab);
    return true;
}

// Closes without asking. The loader is stopped first, so nothing more is delivered to the tab
// while its temporary files are cleared and it is deleted. A document already loaded has no entry
// in parseMap, and key() gives null.
void PassageMainWindow::discardTab(RdCenterWidget* tab)
{
    if (RdParseOfd* loader = parseMap.key(tab, nullptr))
        stopLoader(loader);
    tab->clearTemp();
    // Taking in what the loaders sent may have closed other tabs.
    removeTab(centerWidgets.indexOf(tab));
}

// Drops the documents without asking about changes. last() is taken anew each round because
// discardTab shortens the list.
void PassageMainWindow::discardDocuments()
{
    stopLoaders();
    while (!centerWidgets.isEmpty())
        discardTab(centerWidgets.last());
}

// index must be valid, as takeAt() needs an existing entry. With tabs A, B and C, removing index 1
// leaves the list at A, C before the tab widget reports its new current index, so
// changeCurrentPassage finds C at 1 and not the closed B.
void PassageMainWindow::removeTab(int index)
{
    RdCenterWidget* tab = centerWidgets.takeAt(index);
    tabWidget->removeTab(index);
    // QTabWidget::removeTab only takes the page out of the widget; deleting it is left to the
    // caller.
    delete tab;
    if (tabWidget->count() > 0) {
        changeCurrentPassage(tabWidget->currentIndex());
    } else {
        setNoDocEnable(false);
        m_pageTool->initNormal();
        m_zoomTool->setStatus(false);
    }
    m_signaturePanel->hide();
}

bool PassageMainWindow::saveFile()
{
    RdCenterWidget* tab = curCenterWidget();
    return tab && tab->saveFile();
}

void PassageMainWindow::saveFileAs()
{
    RdCenterWidget* tab = curCenterWidget();
    if (!tab)
        return;
    const QString target = RdFileChooser::getSaveFileName(this, tr("Save the passage content as a ofd file"),
                                                          QStringLiteral("OFD files(*.ofd)"), QStringLiteral("ofd"));
    if (target.isEmpty())
        return;
    if (!tab->saveAs(target))
        qCWarning(lcReader) << "Save as failed:" << target;
}

void PassageMainWindow::printPassage()
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->print();
}

void PassageMainWindow::onPageTurn(int page)
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->turnToPage(page);
}

void PassageMainWindow::onZoomChanged(double scale)
{
    RdCenterWidget* tab = curCenterWidget();
    if (!tab)
        return;
    // The redraw uses the scale read back from the tab, so it follows the value the tab holds. An
    // OFD tab gets only setZoomScale.
    tab->setZoomScale(scale);
    if (tab->getDocumentType() == Pdf)
        tab->updateDocument(tab->getZoomScale());
}

void PassageMainWindow::onSignCertPath(QString path)
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->setCerDataPath(path);
}

void PassageMainWindow::onSealPath(QString path)
{
    if (RdCenterWidget* tab = curCenterWidget())
        tab->setSealDataPath(path);
}

void PassageMainWindow::slots_getCertificate(QByteArray qbCert, int nLenCert)
{
    if (!qbCert.isEmpty())
        m_certificateDialog->setCert(qbCert, nLenCert);
}

void PassageMainWindow::slots_showCertificateDlg(const CertDetailInfo_st& cerInfo, QList<CertDetailInfo_st> infoList,
                                                 bool isValid)
{
    m_certificateDialog->setCerInfo(cerInfo, isValid);
    m_certificateDialog->addCertChain(infoList);
    m_certificateDialog->exec();
}

// The documents are closed in turn, each as its own tab would be; one that stays (取消, or a
// failed save) keeps the window open with it.
void PassageMainWindow::closeEvent(QCloseEvent* event)
{
    // A copy is walked because closeTab shortens centerWidgets. Stopping one loader may close
    // further tabs, so contains() checks by address that a pointer from the copy is still alive.
    // If the second of three documents is cancelled, the first is already closed while the second
    // and third stay.
    const QList<RdCenterWidget*> tabs = centerWidgets;
    for (RdCenterWidget* tab : tabs) {
        if (centerWidgets.contains(tab) && !closeTab(tab)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void PassageMainWindow::openPDFFile(const QString& filePath)
{
    RdPdfOpening opening;
    // The file is opened before a tab is made, so a failure leaves the tabs, the commands and
    // docKind as they were.
    if (!opening.open(filePath)) {
        showPdfFailure(filePath, opening.failure());
        return;
    }
    setNoDocEnable(true);
    docKind = Pdf;
    RdCenterWidget* tab = newTab(filePath);
    tab->setFilePath(filePath);
    connect(tab, &RdCenterWidget::signals_SignFinsh, this, &PassageMainWindow::onReLoadDocSignInfo);
    tab->setCollect();
    tab->loadPdf(opening);
    // newTab already made the page tool show this tab, but before its pages were loaded; the count
    // is known only now.
    m_pageTool->setTotalPage(tab->getPageCount());
    m_pageTool->setCurrentPage(tab->getCurrenPage());
}

// The path sent with the signal is not used: the current tab lists its newest signature for the
// page shown. A tab whose fzContext is null is left alone.
void PassageMainWindow::onReLoadDocSignInfo(QString)
{
    RdCenterWidget* tab = curCenterWidget();
    if (tab && tab->fzContext)
        tab->listNewestSignature(tab->getCurrenPage());
}

void PassageMainWindow::showMessage(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text, QMessageBox::Ok);
}

void PassageMainWindow::showPdfFailure(const QString& filePath, RdPdfFailure failure)
{
    const QString text = tr("\"%1\" cannot be opened as a PDF document.").arg(filePath);
    QMessageBox::warning(this, QStringLiteral("提示"), text + QLatin1Char('\n') + pdfFailureText(failure),
                         QMessageBox::Ok);
}

QString PassageMainWindow::droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QUrl url = data->urls().value(0);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// QDragEnterEvent derives from QDragMoveEvent, so one method answers both. Only the presence of a
// local file counts here; whether it can be opened is decided in openFile after the drop.
void PassageMainWindow::answerDrag(QDragMoveEvent* event)
{
    if (droppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void PassageMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    answerDrag(event);
}

void PassageMainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    answerDrag(event);
}

void PassageMainWindow::dropEvent(QDropEvent* event)
{
    const QString filePath = droppedFile(event->mimeData());
    if (!filePath.isEmpty())
        openFile(filePath);
    // Ignored even after the file was opened, so a source that offered a move is not told that its
    // file was taken.
    event->ignore();
}
