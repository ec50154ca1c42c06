#ifndef DOCDATADELEGATE_H
#define DOCDATADELEGATE_H

#include "docmenttype.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

class CT_CommonData;
class CT_DocInfo;
class CT_SealData;
class DocPageDelegate;
class Res;
class SealDo;
class Signatures;

// The signing state of one open document: its working path, the materials of the next seal and the
// package's signature list. stampFile places one seal; a failed OFD stamp leaves the working folder
// and the signature list as they were, a failed PDF stamp the working copy.
class DocDataDelegate : public QObject
{
    Q_OBJECT

public:
    explicit DocDataDelegate(QObject *parent = nullptr);
    // Wipes the stored PIN and deletes the page delegates.
    ~DocDataDelegate() override;

    void setTempPath(const QString &path);
    QString getTempPath() const;
    void setSealDataPath(const QString &path);
    // A new certificate file drops the PIN of the old one.
    void setCerDataPath(const QString &path);
    void setStampPin(const QString &pin);
    void setPageHeight(int height);
    // The document's kind as its tab knows it; OFD until set.
    void setDocumentType(DocmentType type);
    // No ownership is taken.
    void addSignatures(Signatures *model);
    Signatures *getSignatures();
    const Signatures *getSignatures() const;
    // The delegate takes the page over.
    void addPage(DocPageDelegate *page);
    // Null outside 0 .. count - 1.
    DocPageDelegate *getPage(int index) const;
    int getPageListCount() const;

    void setPageImageDir(const QString &dir);
    QString getPageImageDir() const;
    void setPageCount(int count);
    int getPageCount() const;
    void setFilePath(QString path);
    QString getFilePath() const;
    void setCommonData(CT_CommonData *data);
    CT_CommonData *getCommonData();
    void setPublicRes(Res *res);
    QVector<Res *> &getPublicRes();
    void setDocInfo(CT_DocInfo &info);

    // `point` is the click from the page's top-left corner (pixels at 96 dpi for OFD, PDF units of
    // the unzoomed page for PDF). 0 signed.
    int stampFile(int page, const QPointF &point);
    // Why the last stamp failed or was refused, for the user; empty after a success.
    QString stampError() const;
    // Builds and writes the new signature entry; false when a file could not be written.
    bool writeStampFile(int page, const QPointF &point);

signals:
    // Once per successful stamp, before stampFile returns; the receiver takes the record.
    void signals_SignOFDFinsh(CT_SealData *ct_sealdata, int npageno);

private:
    bool isPdf() const;
    // Signs the PDF working copy in place; 0, or a failure with stampErrorText set.
    int stampPdf(int page, const QPointF &point);
    int failPdfStamp(int result, const QString &reason);
    // Writes, signs and fills the record of an OFD stamp; 0 or the failing step's code.
    int signOfd(int page, const QPointF &point, std::unique_ptr<CT_SealData> &record);
    int signEntry(SealDo &seal, int page, const QPointF &point, std::unique_ptr<CT_SealData> &record);
    // Drops the entries past `count`, or the whole list when the delegate held none (count -1).
    void dropNewEntries(int count);

    QString pageImageDir;
    int pageCount = 0;
    CT_CommonData *commonData = nullptr; // not owned
    QVector<Res *> publicRes; // not owned
    QString filePath;
    QString tempPath;
    Signatures *signatures = nullptr; // not owned
    QList<DocPageDelegate *> pages; // owned
    QString sealDataPath;
    QString cerDataPath;
    QString stampPin;
    int pageHeight = 0; // stored for the tab: a PDF stamp takes the clicked page's own geometry
    QString stampErrorText;
    DocmentType documentType = Ofd;

    Q_DISABLE_COPY(DocDataDelegate)
};

#endif
