#ifndef RDLEFTTITLEWIDGET_H
#define RDLEFTTITLEWIDGET_H

#include <QWidget>

class QLabel;
class QPushButton;

// The side panel's title row: the name of the page shown and the button that collapses the panel.
class RdLeftTitleWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdLeftTitleWidget(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Shows or hides the title and the button.
    void setItemVisible(bool visible);

signals:
    void sigCollected(bool collect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onClicked();

private:
    QLabel* m_title;
    QPushButton* m_button;
    bool m_toggled = false;
};

#endif
