/*
 * Holds one scale and keeps it in step with the zoom buttons and an editable percentage box.
 * Button clicks and accepted choices go through changeScale, which stores, shows and announces the
 * value; setScale stores and shows it without the signal, for a scale that was set elsewhere. Text
 * that is no whole percentage in range is refused and the current scale shown again. The controls
 * stay disabled until setScale or setStatus enables them.
 */
#include "rdscaletoolwidget.h"

#include "rdtoolbaritem.h"
#include "rdutility.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QListView>
#include <QStringList>

namespace {
// The scale limits for the buttons and the percent limits for typed text describe the same range,
// 0.1 to 8.0 and 10 to 800, and must be changed together.
const double kMinScale = 0.1;
const double kFirstStep = 0.25;
const double kStep = 0.25;
const double kMaxScale = 8.0;
const int kMinPercent = 10;
const int kMaxPercent = 800;
const int kButtonSize = 30;

const QString kBoxStyle = QStringLiteral(
    "QComboBox{border: 1px solid gray; padding: 1px 1px 1px 3px;}"
    "QComboBox::drop-down {border-left-style: solid;min-width:30px;border-left-width: 1px;"
    "border-left-color: darkgray;}"
    "QComboBox::down-arrow {image:url(:/icons/source/icons/menu_overflow_down.png);}");
const QString kPopupStyle = QStringLiteral(
    "QListView{outline:0px solid;;}QListView::item{padding:2px 0px 2px 0px;}"
    "QListView::item:hover{background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240);color:black;}"
    "QListView::item:selected{background: rgb(227, 244, 235);border-top:1px solid rgb(240, 240, 240);"
    "color:black;}");

}

RdScaleToolWidget::RdScaleToolWidget(QWidget* parent)
    : QWidget(parent)
    , m_zoomInBtn(new RdToolBarItem(this))
    , m_zoomOutBtn(new RdToolBarItem(this))
    , m_scaleBox(new QComboBox(this))
{
    m_zoomInBtn->setImages(QStringLiteral(":/icons/source/icons/menu/zoom_in_press.png"),
                           QStringLiteral(":/icons/source/icons/menu/zoom_in_disable.png"));
    m_zoomOutBtn->setImages(QStringLiteral(":/icons/source/icons/menu/zoom_out_press.png"),
                            QStringLiteral(":/icons/source/icons/menu/zoom_out_disable.png"));
    initScaleBox();
    connect(m_zoomInBtn, &RdToolBarItem::sigClicked, this, &RdScaleToolWidget::onZoomInClicked);
    connect(m_zoomOutBtn, &RdToolBarItem::sigClicked, this, &RdScaleToolWidget::onZoomOutClicked);
    // activated, not currentIndexChanged: choosing or typing the item that is already current
    // must zoom too, after the buttons moved the scale away from it.
    connect(m_scaleBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { onSelectChanged(m_scaleBox->itemText(index)); });
    setStatus(false);
}

void RdScaleToolWidget::initScaleBox()
{
    auto* edit = new QLineEdit(m_scaleBox);
    edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Giving the box a line edit makes it editable. Both the edit and the view below then belong
    // to the box.
    m_scaleBox->setLineEdit(edit);
    auto* popup = new QListView(m_scaleBox);
    popup->setFocusPolicy(Qt::NoFocus);
    m_scaleBox->setView(popup);
    m_scaleBox->setFont(RdUtility::getInstance()->getFont(16, false));
    popup->setFont(RdUtility::getInstance()->getFont(14, false));
    m_scaleBox->setStyleSheet(kBoxStyle);
    popup->setStyleSheet(kPopupStyle);
    // Each entry lies within the percent limits, so refuse never takes one of these out.
    m_scaleBox->addItems({QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"),
                          QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("125%"),
                          QStringLiteral("150%"), QStringLiteral("200%"), QStringLiteral("400%"),
                          QStringLiteral("800%")});
}

void RdScaleToolWidget::setStatus(bool enable)
{
    m_zoomInBtn->setEnabled(enable);
    m_zoomOutBtn->setEnabled(enable);
    m_scaleBox->setEnabled(enable);
}

void RdScaleToolWidget::setScale(double scale)
{
    setStatus(true);
    m_scale = scale;
    showScale();
}

void RdScaleToolWidget::onZoomInClicked()
{
    // From the minimum the step goes to 0.25 and not to 0.35, which puts the buttons on multiples
    // of 25 %: 0.1, 0.25, 0.5. The exact comparison holds for a typed "10%", since 10 / 100.0 is
    // the same double as 0.1. At the top 7.9 + 0.25 is cut to 8.0.
    changeScale(m_scale == kMinScale ? kFirstStep : qMin(kMaxScale, m_scale + kStep));
}

void RdScaleToolWidget::onZoomOutClicked()
{
    const double smaller = m_scale - kStep;
    // 0.5 gives 0.25, which is kept; 0.25 gives 0 and 0.4 gives about 0.15, and both end at 0.1.
    changeScale(smaller < kFirstStep ? kMinScale : smaller);
}

void RdScaleToolWidget::resizeEvent(QResizeEvent*)
{
    const int h = height();
    m_zoomOutBtn->setGeometry(8, h / 2 - kButtonSize / 2 - 3, kButtonSize, kButtonSize);
    m_zoomInBtn->setGeometry(m_zoomOutBtn->x() + kButtonSize + 2, m_zoomOutBtn->y(), kButtonSize, kButtonSize);
    m_scaleBox->setGeometry(m_zoomInBtn->x() + kButtonSize + 6, h / 2 - 12 - 3, 90, 25);
}

void RdScaleToolWidget::onSelectChanged(const QString& text)
{
    bool ok = false;
    // Works on a copy because remove changes the string. "150%" and "150" both give 150, while
    // "12.5%" is no integer and is refused.
    const int percent = QString(text).remove(QLatin1Char('%')).toInt(&ok);
    if (!ok || percent < kMinPercent || percent > kMaxPercent) {
        refuse(text);
        return;
    }
    // Qt reports one choice more than once (completer, editing finished): zoom once.
    const double scale = percent / 100.0;
    // An unchanged scale still needs showScale, so that a typed "150" reads "150%" again.
    if (scale != m_scale)
        changeScale(scale);
    else
        showScale();
}

void RdScaleToolWidget::showScale()
{
    // Six significant digits without trailing zeros: 1.25 shows as "125%" and a third as
    // "33.3333%". Setting the edit text does not emit activated, so showing a scale never zooms.
    m_scaleBox->setEditText(QStringLiteral("%1%").arg(100 * m_scale, 0, 'g', 6));
}

void RdScaleToolWidget::changeScale(double scale)
{
    // Stored and shown before the signal, so a receiver that calls setScale from its slot has the
    // last word.
    m_scale = scale;
    showScale();
    emit sigScaleChanged(scale);
}

// A typed value was appended to the list before it reached us: take it out again.
void RdScaleToolWidget::refuse(const QString& text)
{
    const int index = m_scaleBox->findText(text);
    // No item may hold the text; then only the shown scale is put back.
    if (index >= 0)
        m_scaleBox->removeItem(index);
    showScale();
}
