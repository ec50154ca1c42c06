/*
 * Keeps a current page and a page count and shows them in two buttons, an entry and a label.
 * Button clicks and a typed number change the current page and announce it with sigTurnToPage,
 * while setCurrentPage takes over a page from outside without that signal, so the two directions
 * do not feed each other. The buttons' enabled state is what keeps stepping inside the document.
 */
#include "rdpagetoolwidget.h"

#include "rdtoolbaritem.h"
#include "rdutility.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>

namespace {
const QString kEmptyEntryStyle = QStringLiteral(
    "background: rgb(240, 240, 240);border:1px solid rgb(170, 170, 170)/*;color:rgb(180, 180, 180);*/");
const QString kEntryStyle = QStringLiteral("border:1px solid rgb(170, 170, 170)/*;color:rgb(180, 180, 180);*/");
const int kButtonSize = 30;
const int kFontPixelSize = 16;
}

RdPageToolWidget::RdPageToolWidget(QWidget* parent)
    : QWidget(parent)
    , m_lastBtn(new RdToolBarItem(this))
    , m_nextBtn(new RdToolBarItem(this))
    , m_totalLabel(new QLabel(QStringLiteral("/"), this))
    , m_pageEdit(new QLineEdit(this))
{
    m_lastBtn->setImages(QStringLiteral(":/icons/source/icons/menu/page_up_press.png"),
                         QStringLiteral(":/icons/source/icons/menu/page_up_disable.png"));
    m_nextBtn->setImages(QStringLiteral(":/icons/source/icons/menu/page_down_press.png"),
                         QStringLiteral(":/icons/source/icons/menu/page_down_disable.png"));
    const QFont font = RdUtility::getInstance()->getFont(kFontPixelSize, false);
    m_totalLabel->setFont(font);
    m_pageEdit->setFont(font);
    m_pageEdit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pageEdit->setStyleSheet(kEmptyEntryStyle);

    connect(m_lastBtn, &RdToolBarItem::sigClicked, this, &RdPageToolWidget::onLastBtnClicked);
    connect(m_nextBtn, &RdToolBarItem::sigClicked, this, &RdPageToolWidget::onNextBtnClicked);
    connect(m_pageEdit, &QLineEdit::returnPressed, this, &RdPageToolWidget::onInputEnter);
    setBtnEnable();
}

void RdPageToolWidget::setTotalPage(int total)
{
    // Told again with every page that arrives: a style sheet set again polishes the entry again.
    if (m_pageEdit->styleSheet() != kEntryStyle)
        m_pageEdit->setStyleSheet(kEntryStyle);
    // The buttons are not refreshed here; they follow the new count at the next setCurrentPage or
    // setBtnEnable.
    m_totalPage = total;
    m_totalLabel->setText(QStringLiteral("/%1").arg(total));
}

void RdPageToolWidget::initNormal()
{
    m_pageEdit->setStyleSheet(kEmptyEntryStyle);
    m_totalPage = 0;
    m_currentPage = 0;
    m_pageEdit->clear();
    m_totalLabel->setText(QStringLiteral("/"));
    setBtnEnable();
}

void RdPageToolWidget::setBtnEnable()
{
    // With 5 pages, page 4 is the last and 4 < 4 disables next. Without a document 0 < -1 is false
    // too, so both buttons are off.
    m_lastBtn->setEnabled(m_currentPage != 0);
    m_nextBtn->setEnabled(m_currentPage < m_totalPage - 1);
}

void RdPageToolWidget::setCurrentPage(int current)
{
    m_currentPage = current;
    showCurrentPage();
    setBtnEnable();
}

void RdPageToolWidget::resizeEvent(QResizeEvent*)
{
    const int h = height();
    // Controls run from left to right, each placed from the one before: x is 8, 40, 76 and 122. At
    // a height of 50 the buttons start at y = 25 - 15 - 3 = 7.
    m_lastBtn->setGeometry(8, h / 2 - kButtonSize / 2 - 3, kButtonSize, kButtonSize);
    m_nextBtn->setGeometry(m_lastBtn->x() + kButtonSize + 2, m_lastBtn->y(), kButtonSize, kButtonSize);
    m_pageEdit->setGeometry(m_nextBtn->x() + kButtonSize + 6, h / 2 - 13, 40, 22);
    m_totalLabel->setGeometry(m_pageEdit->x() + 40 + 6, m_lastBtn->y(), 40, kButtonSize);
}

void RdPageToolWidget::onLastBtnClicked()
{
    stepTo(m_currentPage - 1);
}

void RdPageToolWidget::onNextBtnClicked()
{
    stepTo(m_currentPage + 1);
}

void RdPageToolWidget::onInputEnter()
{
    bool ok = false;
    const int number = m_pageEdit->text().toInt(&ok);
    // Of 5 pages, "3" turns to index 2, while "0", "6" and "abc" only bring the current number
    // back and send no signal.
    if (!ok || number <= 0 || number > m_totalPage) {
        showCurrentPage();
        return;
    }
    // The entry keeps the text as typed.
    m_currentPage = number - 1;
    setBtnEnable();
    emit sigTurnToPage(m_currentPage);
}

// Checks no range: callers rely on setBtnEnable having disabled the button at either end. The
// state is complete before the signal goes out, so a receiver may call setCurrentPage from its
// slot.
void RdPageToolWidget::stepTo(int page)
{
    m_currentPage = page;
    setBtnEnable();
    showCurrentPage();
    emit sigTurnToPage(page);
}

void RdPageToolWidget::showCurrentPage()
{
    m_pageEdit->setText(QString::number(m_currentPage + 1));
}
