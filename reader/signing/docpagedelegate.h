#ifndef DOCPAGEDELEGATE_H
#define DOCPAGEDELEGATE_H

#include <QList>
#include <QObject>
#include <QString>

class CT_SealData;
class QImage;
struct CertDetailInfo_st;

// One page of the signing state: its image path, index, height, seal records and page images,
// only stored and returned.
//
// Ownership: neither the seal records nor the images are owned; whoever adds them releases them
// (for seal records the document's tab, as for RdPkiDelegate).
class DocPageDelegate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DocPageDelegate)
public:
    explicit DocPageDelegate(QObject* parent = nullptr);

    void setPageImagePath(const QString& path);
    QString getPageImagePath() const;
    void setCurrentIndex(int index);
    int getCurrentIndex() const;
    void setPageHeight(int height);
    int getPageHeight() const;
    void addCtSealData(CT_SealData* data);
    QList<CT_SealData*> getCtSealData() const;
    void addPageImgData(QImage* image);
    QList<QImage*> getPageImgData() const;

    // The seal operations of RdPkiDelegate.
    static bool sealLogin(const QString& pin, const QString& sealPath, const QString& certPath);
    static QString getSealImagePath(const QString& picturePath, const QString& sealPath);
    static void getCertInfo(const QString& cert, long length, int kind, CertDetailInfo_st& info);

private:
    QString m_pageImagePath;
    QList<CT_SealData*> m_sealData; // not owned
    int m_currentIndex = 0;
    int m_pageHeight = 0;
    QList<QImage*> m_pageImages; // not owned
};

#endif
