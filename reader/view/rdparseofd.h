#ifndef RDPARSEOFD_H
#define RDPARSEOFD_H

#include "OFD.h"
#include "OFDParser.h"
#include "Signatures.h"
#include "ofddrawdata.h"
#include "pageinfo.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <atomic>

class CT_SealData;
class CT_Signature;
class Document;
class Page;
class QSizeF;
class QThread;
class RdOfdConverter;
class RdPkiDelegate;

Q_DECLARE_METATYPE(Signatures*)
Q_DECLARE_METATYPE(QList<OfdDrawData*>)
Q_DECLARE_METATYPE(QSharedPointer<OFD>)

// Loads one OFD file on a worker thread of its own: unpacks it into a private working folder,
// reads it into the OFD model, announces its signature list, and then delivers the pages one by
// one as drawing records with a holder of the page's verified seals. Documents of more than 30
// pages also report progress. Every signal is emitted on the worker thread.
//
// Deleting the loader stops a running load before its next page and joins the worker thread.
class RdParseOfd : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdParseOfd)
public:
    // A page draws at most this many objects; the rest are left out and the page shown incomplete.
    static constexpr int kMaxPageObjects = OFDParser::kMaxPageObjects;
    // Reads the package whose "OFD.xml" is at the path; null when it cannot be read.
    using PackageReader = OFD* (*)(const QString& ofdXmlPath);

    // Selectors of SealDo::DigestFile.
    enum HashAlgorithm { HashUnknown = -1, HashSm3 = 0, HashMd5 = 1, HashSha1 = 2, HashSha256 = 3 };

    // The loader moves itself to its thread, so parent must be null.
    explicit RdParseOfd(QObject* parent = nullptr);
    ~RdParseOfd() override;

    // Queues the load of the file to the worker thread and returns at once. One file per loader.
    void startParse(const QString& filePath);

    // The digest selector for a References CheckMethod, named or given by its object identifier;
    // HashUnknown for any other: such files cannot be checked, with no other digest in its place.
    static int GetHashAlgorithm(const QString& method);
    // True when a file the record's signature covers no longer matches its recorded digest. A file
    // the package reader kept out of the package (an empty path) counts as changed; files under an
    // unknown digest method do not.
    static bool VerifySeal(const CT_SealData* sealData);
    // Replaces the package parser of every loader (null restores it); lets tests make reading fail.
    static void setPackageReader(PackageReader reader);
    // False when the record's covered files are digested by a method that is not known.
    static bool canCheckFiles(const CT_SealData* sealData);
    // Why an entry is not valid, for the user: its value is of a format that is not read, its
    // files are missing, its files' digest method is not known.
    static QString unsupportedText();
    static QString missingFilesText();
    static QString unknownDigestText();
    // The verified record of an entry's first signature on the page with that index, as the
    // reader shows it: the value read only beside the entry's own Signature.xml, the covered
    // files checked, the signer certificate verified at the signing time. The caller owns it.
    static CT_SealData* sealRecord(const CT_Signature* entry, int pageIndex);

signals:
    void sigOfdToDoc(const QString& filePath);
    // Once, before any page: the first signature list (null for an unsigned package), the working
    // folder (the receiver's from now on, removed when the document closes), and the model root that the list and every seal record's signedInfo point into. The
    // receiver keeps `model` as long as it uses them (the document's tab holds it and so releases
    // the model with itself); the loader holds its own reference while it still reads the model,
    // so nothing may change the model before the last page has arrived.
    void sigSendSign(Signatures* sign, QString qsTempPath, QSharedPointer<OFD> model);
    // One page, in document order. The receiver owns `page`, its seal holder with the holder's
    // records, and every record of `dataList`.
    void sigPageFinish(PageInfo* page, QList<OfdDrawData*> dataList);
    // Percent, only for documents of more than 30 pages.
    void sigProgress(double value);
    // The file cannot be shown: not a regular file, not an OFD package, a package without pages,
    // one that does not fit the free space of the working folder, or memory ran out reading it.
    // Nothing else is emitted for the file and its working folder is gone again.
    void sigParseFailed(QString filePath, QString reason);
    // Once per document, with its first page that has more than kMaxPageObjects objects; the page
    // still arrives, with the records of its first kMaxPageObjects objects.
    void sigRecordsIncomplete(QString filePath, QString reason);

private slots:
    void onStartOfdToDoc(const QString& filePath);

private:
    void load(const QString& filePath);
    // The model read from the file, or null with the reason in `failure`; `tempPath` names the
    // working folder, which is removed again on failure.
    OFD* unzipFile(const QString& filePath, QString& tempPath, QString& failure);
    void loadPages(const QSharedPointer<OFD>& model, const QString& filePath, const QString& tempPath);
    bool cancelled() const;

    // The model of the package unpacked into `folder`, or null with the reason in `failure`.
    static OFD* readPackage(const QString& filePath, const QString& folder, QString& failure);
    static QString readProblem(const OFD* root);
    static QSizeF pageSize(const Page* page, const Document* document);
    // Every entry of the list whose stamp is on this page, and on the first page every entry that
    // names none of the document's pages.
    static RdPkiDelegate* pageSeals(const Signatures* signatures, int pageIndex, int pageCount);

    QThread* m_thread; // owned; the loader lives in it
    std::atomic<bool> m_cancelled{false};
    QString m_ownFolder; // the working folder while it is still the loader's to remove
};

#endif
