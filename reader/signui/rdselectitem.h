#ifndef RDSELECTITEM_H
#define RDSELECTITEM_H

#include <QWidget>

class QLineEdit;
class QPushButton;
class QString;

// One chooser row: the chosen path and a "..." button that asks for another file.
class RdSelectItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdSelectItem(QWidget* parent = nullptr);

public slots:
    void SetCertPaths(QString qsSealpath);
    void SetStampPaths(QString qsStamppath);

signals:
    void sigClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_pathEdit = nullptr;
    QPushButton* m_button = nullptr;
};

#endif
