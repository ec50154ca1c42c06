#ifndef RDPROGRESSWIDGET_H
#define RDPROGRESSWIDGET_H

#include <QWidget>

class QLabel;
class QProgressBar;

// The overlay that covers a document tab while its pages load: a dark veil, a panel, a bar and the percentage.
class RdProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdProgressWidget(QWidget* parent = nullptr);

    void setValue(int value);
    // Shows the overlay with the value; at 100 it hides itself 300 ms later.
    void setProgress(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    int m_value = 0;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_percentLabel = nullptr;
};

#endif
