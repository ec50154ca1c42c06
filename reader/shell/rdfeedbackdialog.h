#ifndef RDFEEDBACKDIALOG_H
#define RDFEEDBACKDIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;
class RdEditItem;

// The feedback form: a type, a description and optional contact details. It only collects them and
// reports the press of "Commit"; the owner posts them and shows the outcome through setTips.
class RdFeedBackDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdFeedBackDialog(QWidget* parent = nullptr);

    // "bug" or "suggestion".
    QString getFeedbackType() const;
    QString getContent() const;
    QString getContact() const;

    // Back to an empty form with "Bug" chosen.
    void initNormal();
    // Makes "Commit" work again after a post.
    void commitFinish();
    // Green on success, otherwise red; an empty text clears the line.
    void setTips(const QString& text, bool success);
    void createPairRadioBtn(QRadioButton* first, const QString& firstText, QRadioButton* second,
                            const QString& secondText);

signals:
    void sigCommitInfo();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();
    int scaled(double length) const;
    void onCommit();
    void onForum();

    double m_scaleFactor;
    QLabel* m_typeLabel;
    QRadioButton* m_bugButton;
    QRadioButton* m_suggestButton;
    QTextEdit* m_contentView;
    RdEditItem* m_contactItem;
    QPushButton* m_commitButton;
    QToolButton* m_forumButton;
    QLabel* m_tipsLabel;
};

#endif
