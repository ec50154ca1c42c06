#ifndef RDLEFTTOOLBAR_H
#define RDLEFTTOOLBAR_H

#include <QList>
#include <QString>
#include <QWidget>

class QtCheckedBtn;

// The side panel's narrow column of picture buttons, one per page of the panel; at most one is checked.
class RdLeftToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftToolBar(QWidget* parent = nullptr);

    // name picks the pictures ":/icons/source/icons/icon_<name>_normal.png" and "..._press.png".
    void addItem(const QString& name, const QString& text);
    // Checks the button without a signal.
    void setChecked(int index);
    QString getCurText() const;
    // Unchecks every button.
    void initNormal();
    // kind 0 invalid, 1 certified, other values signed. Once invalid, the button stays so.
    void updateSignInco(int index, int kind);
    void resizeUi();

    // The signature picture of a kind, as updateSignInco uses it.
    static QString signIcon(int kind);

signals:
    void sigClicked(int index, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onBtnChecked(bool checked);

private:
    void makeCurrent(QtCheckedBtn* button);

    QList<QtCheckedBtn*> m_buttons;
    QtCheckedBtn* m_current = nullptr;
    bool m_errorBadge = false;
};

#endif
