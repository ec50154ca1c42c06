#ifndef RDEDITITEM_H
#define RDEDITITEM_H

#include <QLineEdit>
#include <QWidget>

class QLabel;

// One dialog row: a name label on the left, a line edit filling the rest.
class RdEditItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdEditItem(QWidget* parent = nullptr);

    void setName(const QString& name);
    QString getName() const;
    void setInputText(const QString& text);
    QString getInputText() const;

    void setReadOnly(bool readOnly);
    void setInputEchoModel(QLineEdit::EchoMode mode);
    void setPlaceholderText(const QString& text);
    void setInputEnable(bool enable);
    void clear();
    void selectAll();
    void setInputFocus();

    // Label and input alike.
    void setFont(const QFont& font);
    // Used from the next layout on.
    void setNameWidth(int width);
    QLineEdit* lineEdit() const;

signals:
    void sigTextChange(QString text);
    void sigReturnPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_nameLabel;
    QLineEdit* m_input;
    int m_nameWidth = 70;
};

#endif
