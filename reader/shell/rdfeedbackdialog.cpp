/*
 * Collects a feedback type, a description and contact details, and leaves the sending to the
 * owner. A press of the commit button disables it, clears the tips line and emits sigCommitInfo;
 * the owner then reads the getters, which take their values straight from the widgets. Afterwards
 * it reports through setTips and calls commitFinish. The description also drives the button, which
 * is enabled whenever an edit leaves some text. Positions are computed by hand in resizeEvent.
 */
#include "rdfeedbackdialog.h"

#include "rdedititem.h"
#include "rdservicesettings.h"
#include "rdurlopener.h"
#include "rdutility.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

namespace {
const char kForumPage[] = "/forum-64-1.html";
const char kCommitStyle[] =
    "QPushButton { background-color:rgb(59, 183, 119); border-radius:3px;color:white; }"
    "QPushButton:hover { background-color:rgb(74, 202, 109); border-radius:3px;color:white; }"
    "QPushButton:pressed { background-color:rgb(148, 205, 164); border-radius:3px;color:white; }"
    "QPushButton:disabled{background-color:rgb(221, 221, 221); color:black;border:1px solid gray;}";
}

RdFeedBackDialog::RdFeedBackDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint)
    , m_scaleFactor(RdUtility::getInstance()->getScaleFactor())
    , m_typeLabel(new QLabel(tr("Feedback type:"), this))
    , m_bugButton(new QRadioButton(this))
    , m_suggestButton(new QRadioButton(this))
    , m_contentView(new QTextEdit(this))
    , m_contactItem(new RdEditItem(this))
    , m_commitButton(new QPushButton(tr("Commit"), this))
    , m_forumButton(new QToolButton(this))
    , m_tipsLabel(new QLabel(this))
{
    setWindowTitle(tr("Feedback"));
    initUi();
}

// The returned words are fixed and untranslated, unlike the button texts, so the receiver sees the
// same values in every language.
QString RdFeedBackDialog::getFeedbackType() const
{
    return m_bugButton->isChecked() ? QStringLiteral("bug") : QStringLiteral("suggestion");
}

QString RdFeedBackDialog::getContent() const
{
    return m_contentView->toPlainText();
}

QString RdFeedBackDialog::getContact() const
{
    return m_contactItem->getInputText();
}

// Clearing a filled description fires textChanged, whose handler in initUi disables the commit
// button as well.
void RdFeedBackDialog::initNormal()
{
    m_bugButton->setChecked(true);
    m_contentView->clear();
    m_contactItem->clear();
    m_tipsLabel->clear();
}

// Enables the button without looking at the description; the next edit applies the text rule
// again.
void RdFeedBackDialog::commitFinish()
{
    m_commitButton->setEnabled(true);
}

// One label serves both outcomes, so the colour is set anew with each text.
void RdFeedBackDialog::setTips(const QString& text, bool success)
{
    m_tipsLabel->setStyleSheet(QStringLiteral("color:%1;").arg(success ? QStringLiteral("rgb(52, 153, 58)")
                                                                      : QStringLiteral("red")));
    m_tipsLabel->setText(text);
}

// The group belongs to the dialog and keeps exactly one of the two chosen; the first starts out
// chosen, so a type is set from the beginning.
void RdFeedBackDialog::createPairRadioBtn(QRadioButton* first, const QString& firstText, QRadioButton* second,
                                          const QString& secondText)
{
    first->setText(firstText);
    second->setText(secondText);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(first);
    group->addButton(second);
    first->setChecked(true);
}

void RdFeedBackDialog::initUi()
{
    createPairRadioBtn(m_bugButton, tr("Bug"), m_suggestButton, tr("Suggest"));

    m_contentView->setPlaceholderText(
        tr("Please describe in detail the problems and phenomena you encountered, which will help us quickly "
           "locate and solve the problems. How did this problem arise? What is the phenomenon?",
           "请详细描述您遇到的问题和现象，有助于我们快速定位和解决问题。如这个问题是如何产生的，有什么现象"));
    // Only an empty description blocks the button; a single space already counts as text.
    connect(m_contentView, &QTextEdit::textChanged, this,
            [this]() { m_commitButton->setEnabled(!m_contentView->toPlainText().isEmpty()); });

    m_contactItem->setNameWidth(scaled(100));
    m_contactItem->setName(tr("Contact information"));
    m_contactItem->setPlaceholderText(
        tr("You can get QQ, email or phone if you leave, so that we can contact you"));

    m_commitButton->setStyleSheet(QLatin1String(kCommitStyle));
    // Needed because textChanged has not fired yet for the form that starts empty.
    m_commitButton->setEnabled(false);
    connect(m_commitButton, &QPushButton::clicked, this, &RdFeedBackDialog::onCommit);

    m_forumButton->setText(tr("Forum >>"));
    m_forumButton->setCursor(Qt::PointingHandCursor);
    connect(m_forumButton, &QToolButton::clicked, this, &RdFeedBackDialog::onForum);

    m_tipsLabel->setAlignment(Qt::AlignCenter);
}

// Cuts the fraction off: with a factor of 1.25 a length of 27 gives 33.75 and so 33.
int RdFeedBackDialog::scaled(double length) const
{
    return int(length * m_scaleFactor);
}

void RdFeedBackDialog::onCommit()
{
    // Disabled before the signal goes out: a directly connected slot runs inside the emit, and a
    // commitFinish called there would otherwise be undone.
    m_commitButton->setEnabled(false);
    m_tipsLabel->clear();
    emit sigCommitInfo();
}

void RdFeedBackDialog::onForum()
{
    const QString forum = RdServiceSettings::forumAddress();
    // Without a configured forum address the click has no effect.
    if (!forum.isEmpty())
        RdUrlOpener::openUrl(QUrl(forum + QLatin1String(kForumPage)));
}

void RdFeedBackDialog::resizeEvent(QResizeEvent* event)
{
    // The description is sized first because its width gives x for the left column. With a factor
    // of 1 and a dialog of 560 by 400, x is 280 - 240 = 40, the radio buttons start at 140 and
    // 220, the description covers y 60 to 250 and the contact line starts at 280.
    m_contentView->resize(scaled(480), scaled(190));
    const int x = width() / 2 - m_contentView->width() / 2;
    m_typeLabel->setGeometry(x, scaled(20), scaled(100), scaled(30));
    const QRect type = m_typeLabel->geometry();
    m_bugButton->setGeometry(type.x() + type.width(), type.y(), scaled(80), scaled(30));
    m_suggestButton->setGeometry(m_bugButton->x() + m_bugButton->width(), type.y(), scaled(80), scaled(30));
    m_contentView->move(x, int(type.y() + type.height() + 10 * m_scaleFactor));
    m_contactItem->setGeometry(x, int(m_contentView->y() + m_contentView->height() + 30 * m_scaleFactor),
                               scaled(440), scaled(27));

    m_commitButton->resize(scaled(250), scaled(37));
    // From here on positions count from the bottom edge: at a height of 400 the button starts at
    // 400 - 20 - 37 = 343 and the tips line at 313.
    m_commitButton->move(width() / 2 - m_commitButton->width() / 2,
                         int(height() - 20 * m_scaleFactor - m_commitButton->height()));
    m_tipsLabel->setGeometry(0, m_commitButton->y() - scaled(30), width(), scaled(30));
    m_forumButton->resize(scaled(100), scaled(27));
    m_forumButton->move(int(width() - 20 * m_scaleFactor - m_forumButton->width()),
                        int(height() - 20 * m_scaleFactor - m_forumButton->height()));
    QDialog::resizeEvent(event);
}
