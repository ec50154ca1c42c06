#ifndef RDSIGNATUREWIDGET_H
#define RDSIGNATUREWIDGET_H

#include <QString>
#include <QWidget>

class QLabel;
class RdSelectItem;

// The chooser page of the signing-material panel: one row for the certificate, one for the seal.
class RdSignatureWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RdSignatureWidget(QWidget* parent = nullptr);

    void initCertPath(QString path);
    void initSealstampPath(QString path);
    // Only files chosen through the dialog; presets are shown but not kept here.
    QString getCerPath() const;
    QString getSealPath() const;

public slots:
    void SetCertPath();
    void SetStampPath();

signals:
    void signals_setCertPath(QString qsCertPath);
    void signals_setStampPath(QString qsStampPath);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Asks for a file; a cancelled dialog leaves path as it was and answers false.
    bool chooseFile(const QString& filter, QString& path);

    QLabel* m_certLabel = nullptr;
    QLabel* m_stampLabel = nullptr;
    RdSelectItem* m_certChooser = nullptr;
    RdSelectItem* m_sealChooser = nullptr;
    QString m_sealPath;
    QString m_certPath;
};

#endif
