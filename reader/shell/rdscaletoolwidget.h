#ifndef RDSCALETOOLWIDGET_H
#define RDSCALETOOLWIDGET_H

#include <QWidget>

class QComboBox;
class RdToolBarItem;

// The tool bar's zoom tool: zoom out, zoom in and an editable list of percentages.
// A scale of 1.0 is 100 %.
class RdScaleToolWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdScaleToolWidget(QWidget* parent = nullptr);

    // Enables or disables the three controls.
    void setStatus(bool enable);
    // Shows the scale and enables the controls without asking for a zoom.
    void setScale(double scale);

public slots:
    void onZoomInClicked();
    void onZoomOutClicked();

signals:
    void sigScaleChanged(double scale);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onSelectChanged(const QString& text);

private:
    void initScaleBox();
    void showScale();
    void changeScale(double scale);
    void refuse(const QString& text);

    RdToolBarItem* m_zoomInBtn;
    RdToolBarItem* m_zoomOutBtn;
    QComboBox* m_scaleBox;
    double m_scale = 1.0;
};

#endif
