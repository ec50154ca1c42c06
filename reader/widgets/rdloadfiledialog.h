#ifndef RDLOADFILEDIALOG_H
#define RDLOADFILEDIALOG_H

#include <QDialog>

class QLabel;
class QProgressBar;

// A small "File is loading" window with a progress bar from 0 to 100.
class RdLoadFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RdLoadFileDialog(QWidget* parent = nullptr);

    void setValue(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QProgressBar* m_progressBar;
    QLabel* m_label;
};

#endif
