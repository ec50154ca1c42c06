#ifndef RDTOOLBARITEM_H
#define RDTOOLBARITEM_H

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// An image button of the tool bar: one picture each for normal, pressed or hovered, and disabled.
class RdToolBarItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdToolBarItem(QWidget* parent = nullptr);

    void setNormalImage(const QString& path);
    void setPressImage(const QString& path);
    void setDisableImage(const QString& path);
    // One picture for normal and pressed, another for disabled.
    void setImages(const QString& path, const QString& disabledPath);
    // The text sent with sigHovered.
    void setStatusTips(const QString& tips);

signals:
    void sigClicked();
    void sigHovered(QString tips);
    void sigLeaved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normalImage;
    QPixmap m_pressImage;
    QPixmap m_disableImage;
    QColor m_bgColor;
    QColor m_hoverBgColor;
    QColor m_borderColor;
    QColor m_hoverBorderColor;
    bool m_hovered = false;
    bool m_pressed = false;
    QString m_statusTips;
};

#endif
