/*
 * Paints a gradient band in the colours of the signature state, with picture buttons, a text and a
 * "show" button on it. setSignStatus takes an icon and three colours from a table and asks for a
 * repaint, and paintEvent draws with those colours. The picture buttons share one slot, which
 * finds the role of the sender and emits the record last given to setSealData. The "show" button
 * bypasses that slot and needs no record.
 */
#include "rdsigntipswidget.h"

#include "rdutility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// One state's look: the resource path of the status icon, and the colours that paintEvent passes
// on for the band.
struct StatusLook
{
    const char* icon;
    QColor top;
    QColor bottom;
    QColor line;
};

// Constants at this level are initialised in the order they are defined, so these colours must
// stay above the table that copies them.
const QColor kValidTop(245, 255, 250);
const QColor kValidBottom(221, 249, 234);
const QColor kValidLine(188, 227, 209);
const QColor kInvalidTop(249, 232, 232);
const QColor kInvalidBottom(241, 199, 199);
const QColor kInvalidLine(231, 158, 158);
const QColor kUnsignedTop(241, 241, 241);
const QColor kUnsignedBottom(215, 215, 215);

// Indexed by SignType.
const StatusLook kStatusLooks[] = {
    {":/icons/source/icons/signature_1.png", kValidTop, kValidBottom, kValidLine},
    {":/icons/source/icons/signerror_1.png", kInvalidTop, kInvalidBottom, kInvalidLine},
    {":/icons/source/icons/unknown_1.png", kUnsignedTop, kUnsignedBottom, kUnsignedBottom},
    {":/icons/source/icons/certify_22.png", kValidTop, kValidBottom, kValidLine},
    {":/icons/source/icons/certify_err_22.png", kInvalidTop, kInvalidBottom, kInvalidLine},
};

// Indexed by CertLevelType.
const char* const kLevelIcons[] = {
    ":/icons/source/icons/lv1_1.png",
    ":/icons/source/icons/lv2_1.png",
    ":/icons/source/icons/lv3_1.png",
    ":/icons/source/icons/lv4_1.png",
    ":/icons/source/icons/lv_Question_1.png",
};

const int kShowWidth = 70;
const int kShowHeight = 24;
const int kShowRightMargin = 20;

QString imageStyle(const QString& path)
{
    return QString("border-image:url(%1);").arg(path);
}

// N comes from the array itself, so a new table row widens the accepted range without a change
// here. With the five status looks, 0 to 4 pass, while -1 and 5 do not.
template <typename T, int N>
bool inTable(int value, const T (&)[N])
{
    return value >= 0 && value < N;
}
}

RdSignTipsWidget::RdSignTipsWidget(QWidget* parent)
    : QWidget(parent)
    , m_topColor(kUnsignedTop)
    , m_bottomColor(kUnsignedBottom)
    , m_lineColor(kUnsignedBottom)
{
    initUi();
}

void RdSignTipsWidget::initUi()
{
    // These pictures are only starting values. setSignStatus and setCertLevel replace theirs,
    // while the timestamp picture stays and only its visibility changes.
    m_statusButton = addPushButton(QStringLiteral(":/icons/source/icons/certify_err_22.png"), StatusButton);
    m_timestampButton = addPushButton(QStringLiteral(":/icons/source/icons/T_1.png"), TimestampButton);
    m_levelButton = addPushButton(QStringLiteral(":/icons/source/icons/lv1_1.png"), LevelButton);
    m_info = new QLabel(this);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 0, 0, 0);
    // A hidden button takes no room in the layout, so the text moves left or right as buttons
    // disappear or appear.
    layout->addWidget(m_statusButton);
    layout->addWidget(m_timestampButton);
    layout->addWidget(m_levelButton);
    layout->addSpacing(10);
    layout->addWidget(m_info);
    layout->addStretch();

    // This button is not in the layout; resizeEvent places it at the right edge. The second
    // argument of tr() is a hint for translators and is not displayed.
    m_showButton = new QPushButton(tr("Show Signature", "查看签名"), this);
    m_showButton->setStyleSheet(QStringLiteral(
        "QPushButton {border-image:url(:/icons/source/icons/greenbt_n.png); color:white;}"
        "QPushButton:hover { border-image:url(:/icons/source/icons/greenbt_h.png);}"
        "QPushButton:pressed {border-image:url(:/icons/source/icons/greenbt_p.png);}"));
    connect(m_showButton, &QPushButton::clicked, this, &RdSignTipsWidget::sigShowSignList);
}

QPushButton* RdSignTipsWidget::addPushButton(const QString& imagePath, BtnType type)
{
    auto* button = new QPushButton(this);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(imageStyle(imagePath));
    button->hide();
    // The role is stored per button so that onBtnClicked can tell its senders apart.
    m_roles.insert(button, type);
    connect(button, &QPushButton::clicked, this, &RdSignTipsWidget::onBtnClicked);
    return button;
}

void RdSignTipsWidget::setSignStatus(SignType type)
{
    QString icon;
    if (inTable(type, kStatusLooks)) {
        const StatusLook& look = kStatusLooks[type];
        icon = QString::fromLatin1(look.icon);
        m_topColor = look.top;
        m_bottomColor = look.bottom;
        m_lineColor = look.line;
    }
    m_statusButton->setStyleSheet(imageStyle(icon));
    // The button has been hidden since construction, so the first status set is what makes it
    // appear.
    m_statusButton->show();
    // The colours are plain members that Qt does not watch, so the repaint has to be requested.
    update();
}

void RdSignTipsWidget::setCertLevel(CertLevelType level)
{
    const QString icon = inTable(level, kLevelIcons) ? QString::fromLatin1(kLevelIcons[level]) : QString();
    m_levelButton->setStyleSheet(imageStyle(icon));
}

void RdSignTipsWidget::setInfo(const QString& info)
{
    m_info->setText(info);
}

void RdSignTipsWidget::setTimestampVisible(bool visible)
{
    m_timestampButton->setVisible(visible);
}

void RdSignTipsWidget::setSealData(CT_SealData* sealData)
{
    // Null switches both requests off, because onBtnClicked returns early without a record.
    m_sealData = sealData;
}

void RdSignTipsWidget::onBtnClicked()
{
    // A sender that is not in the map, or a direct call without one, counts as the status button.
    const BtnType role = m_roles.value(qobject_cast<QPushButton*>(sender()), StatusButton);
    if (role == LevelButton || !m_sealData)
        return;
    if (role == TimestampButton)
        emit sigSignTimestamp(m_sealData);
    else
        emit sigSignProperty(m_sealData);
}

void RdSignTipsWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // Only sizes are set for the laid-out widgets; their positions come from the layout.
    m_statusButton->setFixedSize(22, 22);
    m_timestampButton->setFixedSize(22, 22);
    m_levelButton->setFixedSize(26, 22);
    // qMax keeps the width from going negative on a narrow band: at width 80 the text gets 0 and
    // not -20.
    m_info->setFixedSize(qMax(0, w - 100), h);
    m_showButton->resize(kShowWidth, kShowHeight);
    // Keeps a margin on the right and centres vertically: in a band of 800 by 40 the button lands
    // at x 710, y 8.
    m_showButton->move(w - kShowWidth - kShowRightMargin, h / 2 - kShowHeight / 2);
}

void RdSignTipsWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    RdUtility::getInstance()->paintGradientBand(painter, size(), m_topColor, m_bottomColor, m_lineColor);
    // Ends painting before the base handler runs, since a widget accepts only one active painter
    // at a time.
    painter.end();

    QWidget::paintEvent(event);
}
