#ifndef RDEDITWIDGET_H
#define RDEDITWIDGET_H

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;
class RdEditItem;

// A titled column of read-only rows; its height follows the number of rows.
class RdEditWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdEditWidget(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // One row per name, appended in order.
    void addInputItems(const QStringList& names);
    // Row i shows texts[i]; rows without a text are emptied.
    void setInputText(const QStringList& texts);
    void resizeUi();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel;
    QList<RdEditItem*> m_items;
};

#endif
