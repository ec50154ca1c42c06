/*
 * Stores one page's signing state and hands three static seal calls unchanged to RdPkiDelegate.
 * The setters overwrite, the two add functions append without a check for null or duplicates, and
 * nothing here is deleted, so whatever is added must stay alive while the lists are read.
 */
#include "docpagedelegate.h"

#include "rdpkidelegate.h"

DocPageDelegate::DocPageDelegate(QObject* parent)
    : QObject(parent)
{
}

void DocPageDelegate::setPageImagePath(const QString& path)
{
    m_pageImagePath = path;
}

QString DocPageDelegate::getPageImagePath() const
{
    return m_pageImagePath;
}

void DocPageDelegate::setCurrentIndex(int index)
{
    m_currentIndex = index;
}

int DocPageDelegate::getCurrentIndex() const
{
    return m_currentIndex;
}

void DocPageDelegate::setPageHeight(int height)
{
    m_pageHeight = height;
}

int DocPageDelegate::getPageHeight() const
{
    return m_pageHeight;
}

void DocPageDelegate::addCtSealData(CT_SealData* data)
{
    m_sealData.append(data);
}

// The list is a copy, its pointers are not: a record changed through it is changed for every other
// reader too.
QList<CT_SealData*> DocPageDelegate::getCtSealData() const
{
    return m_sealData;
}

void DocPageDelegate::addPageImgData(QImage* image)
{
    m_pageImages.append(image);
}

QList<QImage*> DocPageDelegate::getPageImgData() const
{
    return m_pageImages;
}

bool DocPageDelegate::sealLogin(const QString& pin, const QString& sealPath, const QString& certPath)
{
    return RdPkiDelegate::sealLogin(pin, sealPath, certPath);
}

QString DocPageDelegate::getSealImagePath(const QString& picturePath, const QString& sealPath)
{
    return RdPkiDelegate::getSealImagePath(picturePath, sealPath);
}

void DocPageDelegate::getCertInfo(const QString& cert, long length, int kind, CertDetailInfo_st& info)
{
    RdPkiDelegate::getCertInfo(cert, length, kind, info);
}
