#ifndef RDSIGNTIPSWIDGET_H
#define RDSIGNTIPSWIDGET_H

#include "certleveltype.h"
#include "signtype.h"

#include <QColor>
#include <QMap>
#include <QWidget>

class CT_SealData;
class QLabel;
class QPushButton;

// The band across the top of a document tab with the document's signature state: green when every
// signature is valid, red when one is not, grey when there is none.
class RdSignTipsWidget : public QWidget
{
    Q_OBJECT
public:
    enum BtnType {
        StatusButton = 0, // asks for the signature properties
        TimestampButton = 1, // asks for the timestamp
        LevelButton = 2 // only shows the level
    };

    explicit RdSignTipsWidget(QWidget* parent = nullptr);

    // A value outside the type gives no icon and keeps the colours.
    void setSignStatus(SignType type);
    // Changes the picture only; the level button stays hidden.
    void setCertLevel(CertLevelType level);
    void setInfo(const QString& info);
    void setTimestampVisible(bool visible);
    // Sent with the two requests; not owned.
    void setSealData(CT_SealData* sealData);
    // A hidden picture button whose clicks reach onBtnClicked.
    QPushButton* addPushButton(const QString& imagePath, BtnType type);

signals:
    void sigShowSignList();
    void sigSignProperty(CT_SealData* sealData);
    void sigSignTimestamp(CT_SealData* sealData);

public slots:
    void onBtnClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initUi();

    QPushButton* m_statusButton = nullptr;
    QPushButton* m_timestampButton = nullptr;
    QPushButton* m_levelButton = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_showButton = nullptr;
    QMap<QPushButton*, BtnType> m_roles;
    QColor m_topColor;
    QColor m_bottomColor;
    QColor m_lineColor;
    CT_SealData* m_sealData = nullptr;
};

#endif
