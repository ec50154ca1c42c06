#ifndef TIPSWIDGET_H
#define TIPSWIDGET_H

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A 35-pixel strip with a gradient, an icon and a text. The document tab fills the fields and keeps it hidden.
class TipsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TipsWidget(QWidget* parent = nullptr);

    QString text;
    QPixmap icon; // the picture that is painted
    QPixmap noSignIcon;
    QPixmap signIcon;
    QPixmap unknownIcon;
    QColor topColor;
    QColor bottomColor;
    QColor lineColor;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
