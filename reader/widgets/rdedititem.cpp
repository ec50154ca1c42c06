/*
 * Lays out a label and a line edit side by side by hand, without a QLayout, and passes calls for
 * text, state and focus on to them. The input's signals are relayed as the row's own, so text set
 * through setInputText is announced just as typing is.
 */
#include "rdedititem.h"

#include <QLabel>

RdEditItem::RdEditItem(QWidget* parent)
    : QWidget(parent)
    , m_nameLabel(new QLabel(this))
    , m_input(new QLineEdit(this))
{
    connect(m_input, &QLineEdit::textChanged, this, &RdEditItem::sigTextChange);
    connect(m_input, &QLineEdit::returnPressed, this, &RdEditItem::sigReturnPressed);
}

void RdEditItem::setName(const QString& name)
{
    m_nameLabel->setText(name);
}

QString RdEditItem::getName() const
{
    return m_nameLabel->text();
}

void RdEditItem::setInputText(const QString& text)
{
    m_input->setText(text);
}

QString RdEditItem::getInputText() const
{
    return m_input->text();
}

void RdEditItem::setReadOnly(bool readOnly)
{
    m_input->setReadOnly(readOnly);
}

void RdEditItem::setInputEchoModel(QLineEdit::EchoMode mode)
{
    m_input->setEchoMode(mode);
}

void RdEditItem::setPlaceholderText(const QString& text)
{
    m_input->setPlaceholderText(text);
}

void RdEditItem::setInputEnable(bool enable)
{
    m_input->setEnabled(enable);
}

void RdEditItem::clear()
{
    m_input->clear();
}

void RdEditItem::selectAll()
{
    m_input->selectAll();
}

void RdEditItem::setInputFocus()
{
    m_input->setFocus(Qt::OtherFocusReason);
}

void RdEditItem::setFont(const QFont& font)
{
    m_nameLabel->setFont(font);
    m_input->setFont(font);
}

void RdEditItem::setNameWidth(int width)
{
    m_nameWidth = width;
}

// The row keeps ownership; the pointer is valid only as long as the row lives.
QLineEdit* RdEditItem::lineEdit() const
{
    return m_input;
}

void RdEditItem::resizeEvent(QResizeEvent*)
{
    m_nameLabel->setGeometry(0, 0, m_nameWidth, height());
    // With the default name width of 70, a row 300 wide gives the input x 70 and width 230.
    m_input->setGeometry(m_nameWidth, 0, width() - m_nameWidth, height());
}
