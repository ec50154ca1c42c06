/*
 * Lays out a panel with a header of two radio buttons above a stack whose one page is the
 * RdSignatureWidget. Paths are passed straight to that widget and read back from it, and its
 * signals are re-emitted, so the panel keeps no path of its own. No layout is used: resizeEvent
 * places the parts.
 */
#include "rdaddsignature.h"

#include "rdsignaturewidget.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRadioButton>
#include <QRect>
#include <QStackedWidget>

namespace {
const int kHeaderHeight = 40;
}

RdAddSignature::RdAddSignature(QWidget* parent)
    : QWidget(parent)
    , m_topFrame(new QWidget(this))
{
    // The style sheet below selects by this name, which keeps the border off the radio buttons
    // inside the frame.
    m_topFrame->setObjectName(QStringLiteral("topFrame"));
    m_topFrame->setStyleSheet(QStringLiteral("QWidget#topFrame{border-bottom:1px solid rgb(217, 217, 217);}"));

    m_signChoice = newChoice(tr("Signature"));
    m_signChoice->setChecked(true);
    // Only signing is offered from this panel; the verify choice is shown but cannot be taken.
    m_verifyChoice = newChoice(tr("Signature Verify"));
    m_verifyChoice->setEnabled(false);

    m_pages = new QStackedWidget(this);
    m_signatureWidget = new RdSignatureWidget(m_pages);
    m_pages->addWidget(m_signatureWidget);
    connect(m_signatureWidget, &RdSignatureWidget::signals_setCertPath, this,
            &RdAddSignature::signals_setCertPath_RdSW);
    connect(m_signatureWidget, &RdSignatureWidget::signals_setStampPath, this,
            &RdAddSignature::signals_setStampPath_RdSW);
}

QRadioButton* RdAddSignature::newChoice(const QString& text)
{
    auto* choice = new QRadioButton(text, m_topFrame);
    QFont font = choice->font();
    font.setPixelSize(20);
    choice->setFont(font);
    // Sized after the font is set, as the hint depends on it; resizeEvent relies on this size.
    choice->resize(choice->sizeHint());
    return choice;
}

void RdAddSignature::setCerPath(QString path)
{
    m_signatureWidget->initCertPath(path);
}

void RdAddSignature::setSealPath(QString path)
{
    m_signatureWidget->initSealstampPath(path);
}

QString RdAddSignature::getCerPath() const
{
    return m_signatureWidget->getCerPath();
}

QString RdAddSignature::getSealPath() const
{
    return m_signatureWidget->getSealPath();
}

void RdAddSignature::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white));
    painter.drawRect(rect());
    painter.setPen(QPen(QBrush(QColor(217, 217, 217)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The pen is 2 pixels wide and centred on the widget's edge, so about half of the line is
    // visible.
    painter.drawLine(0, height(), width(), height());
    painter.drawLine(0, 0, 0, height());
    QWidget::paintEvent(event);
}

void RdAddSignature::resizeEvent(QResizeEvent* event)
{
    m_topFrame->setGeometry(0, 0, width(), kHeaderHeight);
    // A QRect made from two points includes both: at 300 x 400 the corners (0, 40) and (299, 399)
    // give a page of 300 x 360.
    m_pages->setGeometry(QRect(QPoint(0, kHeaderHeight), QPoint(width() - 1, height() - 1)));
    // Centred in the header: a button 24 high sits at 20 - 12 = 8.
    m_signChoice->move(10, kHeaderHeight / 2 - m_signChoice->height() / 2);
    m_verifyChoice->move(m_signChoice->x() + m_signChoice->width() + 10, m_signChoice->y());
    QWidget::resizeEvent(event);
}
