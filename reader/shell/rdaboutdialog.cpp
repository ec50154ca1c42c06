/*
 * Three labels are filled once in the constructor and placed by hand in resizeEvent, which stacks
 * them from a fixed top offset and centres them on the dialog's current width. No layout object
 * takes part.
 */
#include "rdaboutdialog.h"

#include "rdutility.h"
#include "rdversion.h"

#include <QLabel>
#include <QPixmap>

namespace {
const char kPicturePath[] = ":/icons/source/icons/Plumeta.png";
const QSize kPictureSize(34, 37);
const int kPictureY = 50;
const int kLineHeight = 30;
}

RdAboutDialog::RdAboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , m_pictureLabel(new QLabel(this))
    , m_versionLabel(new QLabel(this))
    , m_noticeLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("关于Fennick"));
    m_pictureLabel->setPixmap(QPixmap(QString::fromLatin1(kPicturePath)));
    m_versionLabel->setText(tr("<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Reader <b "
                               "style=\"color:rgb(59, 183, 120);font-size:16px;\">%1</b></p>")
                                .arg(RdVersion::getInstance()->getVerNum()));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setText(tr("Copyright (C) Fennick. All rights reserved."));
    m_noticeLabel->setFont(RdUtility::getInstance()->getFont(14, false));
    m_noticeLabel->setStyleSheet(QStringLiteral("color:rgb(120, 120, 120);"));
    m_noticeLabel->setAlignment(Qt::AlignCenter);
}

void RdAboutDialog::resizeEvent(QResizeEvent*)
{
    // Each label takes its y from the one above, so the order of the calls matters: the picture
    // ends at 50 + 37 = 87, the version line starts at 117 and the notice at 157. At a width of
    // 300 the picture's x is 150 - 17 = 133.
    m_pictureLabel->setGeometry(QRect(QPoint(width() / 2 - kPictureSize.width() / 2, kPictureY), kPictureSize));
    m_versionLabel->setGeometry(0, m_pictureLabel->y() + m_pictureLabel->height() + 30, width(), kLineHeight);
    m_noticeLabel->setGeometry(0, m_versionLabel->y() + m_versionLabel->height() + 10, width(), kLineHeight);
}
