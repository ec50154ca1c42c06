#ifndef QTCHECKEDBTN_H
#define QTCHECKEDBTN_H

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// How a press changes a QtCheckedBtn.
enum CheckBtnType {
    CheckOnly = 1, // a press checks; a press on a checked button does nothing
    CheckToggle = 2 // every press toggles
};

// A picture button of the side panel's tool bar that stays checked; the checked one opens towards the page area.
class QtCheckedBtn : public QWidget
{
    Q_OBJECT
public:
    explicit QtCheckedBtn(QWidget* parent = nullptr);

    void setBtnType(CheckBtnType type);
    void setIcon(const QImage& icon);
    void setCheckIcon(const QImage& icon);
    void setNormalBgColor(const QColor& color);
    void setCheckedBgColor(const QColor& color);
    // Sets both background colours.
    void setBgColor(const QColor& color);
    // Emits nothing.
    void setChecked(bool checked);
    bool isChecked() const;
    // Kept for the tool bar; not painted.
    void setText(const QString& text);
    QString text() const;

signals:
    void sigChecked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_icon;
    QImage m_checkIcon;
    bool m_checked = false;
    QColor m_normalBgColor = Qt::white;
    QColor m_checkedBgColor;
    QString m_text;
    CheckBtnType m_type = CheckOnly;
};

#endif
