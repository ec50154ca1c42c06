/*
 * Builds one tree branch per signature and turns mouse presses on certain lines into
 * sigItemClicked requests. addSigInfo registers the reacting lines in m_rows with their request
 * type, and onItemPressed looks the pressed line up there to send the request or open the menu.
 * The menu is shared by all signatures, so onActionClicked relies on the page and index that the
 * last registered press stored.
 */
#include "rdsignaturepage.h"

#include "rdutility.h"
#include "treeitem.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QTreeWidget>

namespace {
// Positions in the texts list given to addSigInfo; the order here must match the order in which
// callers fill that list.
enum Line { Signer, Status, Details, CheckTime, Area, Integrity, Identity, Timestamp, CertificateDetails };
}

RdSignaturePage::RdSignaturePage(QWidget* parent)
    : QWidget(parent)
    , m_tree(new QTreeWidget(this))
    , m_menu(new QMenu(this))
{
    initUi();
}

void RdSignaturePage::initUi()
{
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    connect(m_tree, &QTreeWidget::itemPressed, this, &RdSignaturePage::onItemPressed);

    addAction(tr("Skip to signature field"), SkipToSignatureField);
    addAction(tr("Verify signature"), VerifySignature);
    addAction(tr("View signature properties"), ViewSignatureProperty);
}

void RdSignaturePage::addAction(const QString& text, SignaTriggerType type)
{
    // The action belongs to the menu alone. This method hides QWidget::addAction, so the page
    // itself gets no action.
    auto* action = new QAction(text, m_menu);
    m_menu->addAction(action);
    m_actions.insert(action, type);
    connect(action, &QAction::triggered, this, &RdSignaturePage::onActionClicked);
}

void RdSignaturePage::addSigInfo(const QStringList& texts, const QString& iconPath, int page, int index)
{
    TreeItem* top = new TreeItem(m_tree);
    // value() answers an empty string for a position past the end, so a short list gives blank
    // lines instead of a failed access.
    top->setText(0, texts.value(Signer));
    top->setToolTip(0, texts.value(Signer));
    top->setSignature(page, index);
    top->setIcon(0, QIcon(iconPath));
    top->setFont(0, RdUtility::getInstance()->getFont(12, true));
    m_rows.insert(top, SignatureEntry);

    TreeItem* status = addLine(top, texts.value(Status));
    TreeItem* details = addLine(top, texts.value(Details));
    addLine(top, texts.value(CheckTime));
    addActingLine(top, texts.value(Area), SkipToSignatureField, page, index);

    // The three findings are nested under the status line, while the certificate line further down
    // goes under the details line.
    addLine(status, texts.value(Integrity));
    addLine(status, texts.value(Identity));
    addLine(status, texts.value(Timestamp));

    addActingLine(details, texts.value(CertificateDetails), ViewSignatureProperty, page, index);
}

TreeItem* RdSignaturePage::addLine(QTreeWidgetItem* parent, const QString& text)
{
    auto* line = new TreeItem(parent);
    line->setText(0, text);
    line->setToolTip(0, text);
    return line;
}

void RdSignaturePage::addActingLine(QTreeWidgetItem* parent, const QString& text, SignaTriggerType type,
                                    int page, int index)
{
    TreeItem* line = addLine(parent, text);
    // The line carries its own copy of page and index, because a press reads them from the pressed
    // item and not from its parent.
    line->setSignature(page, index);
    m_rows.insert(line, type);
}

void RdSignaturePage::resizeEvent(QResizeEvent*)
{
    m_tree->setGeometry(rect());
}

void RdSignaturePage::onItemPressed(QTreeWidgetItem* item, int)
{
    auto* line = dynamic_cast<TreeItem*>(item);
    // Lines added by addLine alone are not in the map, so pressing them sends nothing and leaves
    // the remembered signature as it was.
    const auto row = m_rows.constFind(line);
    if (!line || row == m_rows.constEnd())
        return;
    // Stored before the menu opens, since exec() below triggers onActionClicked before it returns.
    m_lastPage = line->page();
    m_lastIndex = line->index();

    // The signal does not say which button was used. Reading the current state works because the
    // signal comes while the button is still down.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (row.value() == SignatureEntry) {
        if (buttons & Qt::RightButton)
            m_menu->exec(QCursor::pos());
    } else if (buttons & Qt::LeftButton) {
        emit sigItemClicked(row.value(), m_lastPage, m_lastIndex);
    }
}

void RdSignaturePage::onActionClicked()
{
    const SignaTriggerType type =
        m_actions.value(qobject_cast<QAction*>(sender()), ViewSignatureProperty);
    emit sigItemClicked(type, m_lastPage, m_lastIndex);
}
