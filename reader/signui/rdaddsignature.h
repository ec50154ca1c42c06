#ifndef RDADDSIGNATURE_H
#define RDADDSIGNATURE_H

#include <QString>
#include <QWidget>

class QRadioButton;
class QStackedWidget;
class RdSignatureWidget;

// The signing-material panel beside the document tabs: shows the certificate and seal files and lets the user
// choose others; every path it shows is reported through its signals.
class RdAddSignature : public QWidget
{
    Q_OBJECT
public:
    explicit RdAddSignature(QWidget* parent = nullptr);

    void setCerPath(QString path);
    void setSealPath(QString path);
    QString getCerPath() const;
    QString getSealPath() const;

signals:
    void signals_setCertPath_RdSW(QString qsCertPath);
    void signals_setStampPath_RdSW(QString qsStampPath);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRadioButton* newChoice(const QString& text);

    QWidget* m_topFrame = nullptr;
    QRadioButton* m_signChoice = nullptr;
    QRadioButton* m_verifyChoice = nullptr;
    QStackedWidget* m_pages = nullptr;
    RdSignatureWidget* m_signatureWidget = nullptr;
};

#endif
