/*
 * Stacks a title and RdEditItem rows at fixed distances. Adding rows and resizing both end in
 * resizeUi, which places the rows and then fixes the widget's height from their count.
 */
#include "rdeditwidget.h"

#include "rdedititem.h"

#include <QFont>
#include <QLabel>

namespace {
const int kRowHeight = 30;
// Five more than the row height, which leaves the gap between rows.
const int kRowPitch = 35;
const int kTitleHeight = 30;
}

RdEditWidget::RdEditWidget(QWidget* parent)
    : QWidget(parent)
    , m_titleLabel(new QLabel(this))
{
    QFont font = m_titleLabel->font();
    font.setWeight(QFont::Bold);
    m_titleLabel->setFont(font);
    m_titleLabel->setStyleSheet(QStringLiteral("color:rgb(100, 100, 100);"));
}

void RdEditWidget::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

void RdEditWidget::addInputItems(const QStringList& names)
{
    for (const QString& name : names) {
        auto* item = new RdEditItem(this);
        item->setName(name);
        item->setReadOnly(true);
        // A child added to a parent that is already visible stays hidden until it is shown.
        item->show();
        m_items.append(item);
    }
    resizeUi();
}

void RdEditWidget::setInputText(const QStringList& texts)
{
    // Surplus texts are ignored, and value() keeps a short list from being indexed past its end.
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setInputText(texts.value(i));
}

void RdEditWidget::resizeUi()
{
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(0, kTitleHeight + kRowPitch * i, width(), kRowHeight);
    // Three rows give 35 * 3 + 30 = 135. Fixing the same height again changes nothing, so the call
    // from resizeEvent does not loop.
    setFixedHeight(kRowPitch * m_items.size() + kTitleHeight);
}

void RdEditWidget::resizeEvent(QResizeEvent*)
{
    m_titleLabel->setGeometry(0, 0, width(), kTitleHeight);
    resizeUi();
}
