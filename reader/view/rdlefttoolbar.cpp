/*
 * Stacks the buttons in the order they were added, and that order is the index used everywhere. A
 * click travels from the button through onBtnChecked, which makes it current and emits sigClicked;
 * setChecked moves the mark the same way without that signal. m_current has to match the checked
 * button, since it is the one unchecked when the next is chosen.
 */
#include "rdlefttoolbar.h"

#include "qtcheckedbtn.h"

#include <QImage>
#include <QPainter>
#include <QPen>

namespace {
const int kButtonHeight = 40;
const int kIconSize = 20;
const QColor kLineColor(217, 217, 217);

QImage fittedIcon(const QString& path)
{
    const QImage image(path);
    if (image.isNull())
        return image;
    // Fits the picture inside the square without distortion: 40 by 20 becomes 20 by 10.
    return image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
}

RdLeftToolBar::RdLeftToolBar(QWidget* parent)
    : QWidget(parent)
{
}

void RdLeftToolBar::addItem(const QString& name, const QString& text)
{
    auto* button = new QtCheckedBtn(this);
    button->setBtnType(CheckOnly);
    button->setBgColor(Qt::white);
    button->setIcon(fittedIcon(QString(":/icons/source/icons/icon_%1_normal.png").arg(name)));
    button->setCheckIcon(fittedIcon(QString(":/icons/source/icons/icon_%1_press.png").arg(name)));
    button->setText(text);
    button->setToolTip(text);
    // A child added after its parent was shown stays hidden until it is shown itself.
    button->show();
    m_buttons.append(button);
    connect(button, &QtCheckedBtn::sigChecked, this, &RdLeftToolBar::onBtnChecked);
    // Gives the new button its place now instead of at the next resize; the third one starts at y
    // 80.
    resizeUi();
}

void RdLeftToolBar::setChecked(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    QtCheckedBtn* button = m_buttons.at(index);
    // makeCurrent only unchecks the previous button, so the new one has to be checked here.
    button->setChecked(true);
    makeCurrent(button);
}

QString RdLeftToolBar::getCurText() const
{
    return m_current ? m_current->text() : QString();
}

void RdLeftToolBar::initNormal()
{
    for (QtCheckedBtn* button : qAsConst(m_buttons))
        button->setChecked(false);
    // With no current button getCurText returns an empty string, and the next choice has nothing
    // to uncheck.
    m_current = nullptr;
}

QString RdLeftToolBar::signIcon(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral(":/icons/source/icons/signerror_16.png");
    case 1:
        return QStringLiteral(":/icons/source/icons/certify_16.png");
    default:
        return QStringLiteral(":/icons/source/icons/signature_16.png");
    }
}

void RdLeftToolBar::updateSignInco(int index, int kind)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    // The flag is never cleared, so kinds 2, 0, 1 in turn show the signed, the error and again the
    // error picture.
    if (kind == 0)
        m_errorBadge = true;
    const QImage icon(signIcon(m_errorBadge ? 0 : kind));
    QtCheckedBtn* button = m_buttons.at(index);
    button->setIcon(icon);
    button->setCheckIcon(icon);
    update();
}

void RdLeftToolBar::resizeUi()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setGeometry(0, kButtonHeight * i, width(), kButtonHeight);
}

void RdLeftToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());
    painter.setPen(QPen(kLineColor, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(width(), 0, width(), height());
}

void RdLeftToolBar::resizeEvent(QResizeEvent*)
{
    resizeUi();
}

void RdLeftToolBar::onBtnChecked(bool)
{
    // sender() is only set while a signal is being delivered; a direct call finds no button and
    // changes nothing.
    auto* button = qobject_cast<QtCheckedBtn*>(sender());
    if (!button)
        return;
    makeCurrent(button);
    emit sigClicked(m_buttons.indexOf(button), button->text());
}

// Unchecks the button that was current, so that only one stays checked.
void RdLeftToolBar::makeCurrent(QtCheckedBtn* button)
{
    // Without the second test, clicking the current button again would uncheck it.
    if (m_current && m_current != button)
        m_current->setChecked(false);
    m_current = button;
}
