#ifndef RDDRAGWIDGET_H
#define RDDRAGWIDGET_H

#include <QWidget>

// The side panel's right edge. It only tells when the pointer is over it: presses go on to the document
// tab, which does the width drag.
class RdDragWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdDragWidget(QWidget* parent = nullptr);

    bool getEnterStatus() const;

signals:
    void sigStatusChange(bool enter);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setEnterStatus(bool enter);

    bool m_enterStatus = false;
};

#endif
