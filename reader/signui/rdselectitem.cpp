/*
 * A read-only path field with a "..." button beside it. A click goes out as sigClicked, and the
 * path to show comes back through either setter; both write the same field.
 */
#include "rdselectitem.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

RdSelectItem::RdSelectItem(QWidget* parent)
    : QWidget(parent)
    , m_pathEdit(new QLineEdit(this))
    , m_button(new QPushButton(QStringLiteral("..."), this))
{
    m_pathEdit->setStyleSheet(QStringLiteral("border:1px solid rgb(180, 180, 180);"));
    // Paths come only from the file dialog or the presets; typed text would never be used.
    m_pathEdit->setReadOnly(true);
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton {border: 1px solid rgb(59, 183, 119);background-color:rgb(241, 249, 246);}"
        "QPushButton:hover {background-color:rgb(189, 227, 214);}"
        "QPushButton:pressed {background-color:rgb(189, 227, 214);}"));
    connect(m_button, &QPushButton::clicked, this, &RdSelectItem::sigClicked);
}

void RdSelectItem::SetCertPaths(QString qsSealpath)
{
    m_pathEdit->setText(qsSealpath);
}

void RdSelectItem::SetStampPaths(QString qsStamppath)
{
    m_pathEdit->setText(qsStamppath);
}

void RdSelectItem::resizeEvent(QResizeEvent* event)
{
    // Button and field share one pixel column: at width 220 the field covers 0 to 189 and the
    // button 189 to 218. The button is created later, so it lies on top there.
    m_button->setGeometry(width() - 31, 0, 30, height());
    m_pathEdit->setGeometry(0, 0, width() - 30, height());
    QWidget::resizeEvent(event);
}
