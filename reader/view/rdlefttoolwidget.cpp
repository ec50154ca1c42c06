/*
 * Joins a button column, a title row and a stack of pages into a panel that can collapse to its
 * buttons. A button click selects the page with the same index, sets the title and, if the panel
 * was collapsed, restores the remembered width; the title's button collapses it again. The
 * widget's width is fixed at each of these changes, and resizeEvent derives the children's places
 * from it. Whether the pointer is on the right edge is kept in m_onEdge for others to read.
 */
#include "rdlefttoolwidget.h"

#include "CT_SealData.h"
#include "rddragwidget.h"
#include "rdlefttitlewidget.h"
#include "rdlefttoolbar.h"
#include "rdlog.h"
#include "rdsignaturepage.h"
#include "rdthumbnailpage.h"

#include <QDateTime>
#include <QPainter>
#include <QSslCertificate>
#include <QStackedWidget>
#include <QStringList>

namespace {
const int kOpenWidth = 240;
const int kToolBarWidth = 36;
const int kEdgeWidth = 2;
const int kTitleHeight = 40;
const int kPagesTop = 50;
// A button's index is used directly as the page index, so buttons and pages must be added in the
// same order.
const int kThumbnailPage = 0;
const int kSignaturePage = 1;
const int kSignatureButton = 1;
const QColor kEdgeColor(200, 200, 200);

// PDF records carry the signer's chain as PEM, signer first; OFD records the signer certificate in
// Base64, of DER or of the PEM text the signature value holds.
QString signerName(const QByteArray& certificate)
{
    // The PEM marker is looked for twice: first to see whether the input needs Base64 decoding at
    // all, then in the decoded bytes, which may be PEM or DER.
    const QByteArray bytes = certificate.contains("-----BEGIN") ? certificate : QByteArray::fromBase64(certificate);
    const QSslCertificate signer = bytes.contains("-----BEGIN") ? QSslCertificate::fromData(bytes, QSsl::Pem).value(0)
                                                                : QSslCertificate(bytes, QSsl::Der);
    // When no certificate or common name can be read, value(0) yields an empty value, so the
    // result is an empty name and not an access out of range.
    return signer.subjectInfo(QSslCertificate::CommonName).value(0);
}

// 0 invalid, 1 certified, 2 signed: the kinds of the tool bar's signature badge.
int signKind(const CT_SealData& seal)
{
    // Validity is tested first, so a certified seal that is invalid counts as 0 and not as 1.
    if (!seal.isValid())
        return 0;
    return seal.certifyMode != 0 ? 1 : 2;
}
}

// The two pages take m_pages as their parent, so it must be initialised before them. That order
// follows the declarations in the class, not this list.
RdLeftToolWidget::RdLeftToolWidget(QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_toolBar(new RdLeftToolBar(this))
    , m_title(new RdLeftTitleWidget(this))
    , m_thumbnailPage(new RdThumbnailPage(m_pages))
    , m_signaturePage(new RdSignaturePage(m_pages))
    , m_dragEdge(new RdDragWidget(this))
    , m_expandedWidth(kOpenWidth)
{
    connect(m_toolBar, &RdLeftToolBar::sigClicked, this, &RdLeftToolWidget::onLeftToolBarClicked);
    connect(m_title, &RdLeftTitleWidget::sigCollected, this, &RdLeftToolWidget::onCollected);
    setFixedWidth(kOpenWidth);
    connect(m_dragEdge, &RdDragWidget::sigStatusChange, this, &RdLeftToolWidget::onEnterStatus);

    m_toolBar->addItem(QStringLiteral("thumb"), tr("Thumbnail"));
    connect(m_thumbnailPage, &RdThumbnailPage::sigItemClicked, this, &RdLeftToolWidget::sigThumbnailChange);
    connect(m_thumbnailPage, &RdThumbnailPage::sigItemsInView, this, &RdLeftToolWidget::sigThumbnailsInView);
    m_pages->addWidget(m_thumbnailPage);

    m_toolBar->addItem(QStringLiteral("signature"), tr("Signature"));
    connect(m_signaturePage, &RdSignaturePage::sigItemClicked, this, &RdLeftToolWidget::sigItemClicked);
    m_pages->addWidget(m_signaturePage);

    // This emits no sigClicked, so the page and the title are set by hand. The title reads the
    // current button's text and has to come after it.
    m_toolBar->setChecked(kThumbnailPage);
    m_pages->setCurrentIndex(kThumbnailPage);
    m_title->setTitle(m_toolBar->getCurText());
}

bool RdLeftToolWidget::isCollect() const
{
    return m_collapsed;
}

void RdLeftToolWidget::addThumbailItem(const QImage& image)
{
    m_thumbnailPage->addItem(image);
}

void RdLeftToolWidget::addEmptyThumbnails(int count)
{
    m_thumbnailPage->addEmptyItems(count);
}

void RdLeftToolWidget::setItemImage(int index, const QImage& image)
{
    m_thumbnailPage->setItemImage(index, image);
}

void RdLeftToolWidget::setThumbCheck(int page)
{
    m_thumbnailPage->setItemChecked(page);
}

void RdLeftToolWidget::onThumbChecked(int page)
{
    setThumbCheck(page);
}

void RdLeftToolWidget::showSignatureWidget()
{
    // Taking the path of a click also opens a collapsed panel and emits sigCollected(false).
    onLeftToolBarClicked(kSignaturePage, tr("Signature"));
}

void RdLeftToolWidget::addSignatureItem(CT_SealData* sealData, int page, int index)
{
    qCDebug(lcReader) << Q_FUNC_INFO << page << index;
    if (!sealData)
        return;
    const int kind = signKind(*sealData);
    m_toolBar->updateSignInco(kSignatureButton, kind);
    const QString checkTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    // Numbers the entries across all pages in the order they arrive, while page counts from 0: the
    // third entry, on page 0, reads S3 and page 1.
    ++m_entryCount;
    const QString signer = signerName(sealData->signCert);
    QString status = kind == 0 ? tr("Invalid signaturet") : tr("Valid verified document");
    if (kind == 0 && !sealData->problem.isEmpty())
        status += QStringLiteral("：") + sealData->problem;

    // The list has nine texts in every case; only the wording depends on the seal, so each
    // position keeps its subject.
    const QStringList texts{
        sealData->certifyMode != 0 ? QString("由 %1 验证").arg(signer) : tr("Signed by %1").arg(signer),
        status,
        tr("Signature details"),
        tr("Last inspection time %1").arg(checkTime),
        tr("Area:S%1 is on the %2 page").arg(m_entryCount).arg(page + 1),
        sealData->docChanged ? tr("The document has been changed since it was signed")
                             : tr("The document has not been modified since this signature was applied"),
        sealData->certStatus != 0 ? tr("Signer's identity has not been verified") : tr("Signer's identity is valid"),
        sealData->hasTimestamp ? QString("签名包含受信任的时间戳")
                               : tr("Signer time comes from the clock on the signer's local computer"),
        tr("Certificate details"),
    };
    // The icon follows this seal's own kind. After an invalid seal, a valid one still gets its
    // valid icon here while the tool bar's badge stays on the error picture.
    m_signaturePage->addSigInfo(texts, RdLeftToolBar::signIcon(kind), page, index);
}

bool RdLeftToolWidget::getResizeStatus() const
{
    return m_onEdge;
}

void RdLeftToolWidget::setResizeStatus(bool status)
{
    m_onEdge = status;
}

void RdLeftToolWidget::setCurWidth(int width)
{
    // Only remembered: the panel takes this width the next time it opens from the collapsed state.
    m_expandedWidth = width;
}

// Collapses whatever the argument says. The width becomes 36 + 2 = 38, and m_expandedWidth is left
// alone so that the next button click can restore it.
void RdLeftToolWidget::onCollected(bool)
{
    m_title->setItemVisible(false);
    m_toolBar->initNormal();
    setFixedWidth(kToolBarWidth + kEdgeWidth);
    m_collapsed = true;
    emit sigCollected(true);
}

void RdLeftToolWidget::onLeftToolBarClicked(int index, const QString& text)
{
    // Keeps title and page together: an index without a page changes neither and emits nothing.
    if (index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    m_title->setTitle(text);
    if (m_collapsed) {
        m_title->setItemVisible(true);
        setFixedWidth(m_expandedWidth);
        m_collapsed = false;
    }
    // Sent for each accepted choice, also when the panel was already open, so a receiver must read
    // it as the state and not as a change.
    emit sigCollected(false);
}

void RdLeftToolWidget::onEnterStatus(bool enter)
{
    m_onEdge = enter;
}

QRect RdLeftToolWidget::dragEdgeRect() const
{
    // Painting and layout share this rectangle, so the coloured strip and the widget that senses
    // the pointer coincide. At width 240 it covers x 238 and 239.
    return QRect(width() - kEdgeWidth, 0, kEdgeWidth, height());
}

void RdLeftToolWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    painter.setBrush(kEdgeColor);
    painter.drawRect(dragEdgeRect());
}

void RdLeftToolWidget::resizeEvent(QResizeEvent*)
{
    // An open panel of 240 leaves 202 for the page and a collapsed one of 38 leaves 0. The lower
    // bound matters for sizes below the fixed parts: a height of 30 would otherwise give -20.
    const int pageWidth = qMax(0, width() - kToolBarWidth - kEdgeWidth);
    const int pageHeight = qMax(0, height() - kPagesTop);
    m_toolBar->setGeometry(0, 0, kToolBarWidth, height());
    m_title->setGeometry(kToolBarWidth, 0, pageWidth, kTitleHeight);
    m_pages->setGeometry(kToolBarWidth, kPagesTop, pageWidth, pageHeight);
    // The stack lays out only its current page, so the signature page is sized here to have the
    // right width even while hidden.
    m_signaturePage->resize(pageWidth, pageHeight);
    m_dragEdge->setGeometry(dragEdgeRect());
}
