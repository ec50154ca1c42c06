/*
 * Loads an OFD package on a worker thread and sends it out page by page through signals.
 * startParse only emits a signal; the slot behind it unpacks the archive into a working folder,
 * parses it, makes sure it has pages, and announces the signatures ahead of the first page. Each
 * page then goes out with its size, its drawing records and its seal records, the last with digest
 * and certificate results. Destruction sets a cancel flag, which is looked at between steps and
 * pages, and waits for the thread. m_ownFolder names the working folder only while this loader has
 * to delete it on failure.
 */
#include "rdparseofd.h"

#include "CT_CommonData.h"
#include "CT_PageArea.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "Document.h"
#include "FileDigests.h"
#include "OFDParser.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "SealChecks.h"
#include "SealDo.h"
#include "Signature.h"
#include "UnitTool.h"
#include "ZipTool.h"
#include "common/Ostrel/IssuerDownloads.h"
#include "rdlog.h"
#include "rdofdconverter.h"
#include "rdofdpagecontent.h"
#include "rdpkidelegate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSizeF>
#include <QThread>

#include <memory>
#include <new>

namespace {
const int kProgressFromPages = 31;
const double kProgressStart = 20.0;
const double kProgressPages = 75.0;
const double kProgressEnd = 100.0;
// The page size when neither the page nor the document gives one: A4.
const double kFallbackWidth = 210;
const double kFallbackHeight = 297;

OFD* parsePackage(const QString& ofdXmlPath)
{
    return OFDParser(ofdXmlPath).ofd;
}

// Shared by all loaders and read on their worker threads while setPackageReader may change it from
// another thread, so it has to be atomic.
std::atomic<RdParseOfd::PackageReader> packageReader{&parsePackage};

// Folders, empty names and names ending in "/" are never opened (and so nothing is unpacked or removed).
bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && !path.endsWith(QLatin1Char('/')) && QFileInfo(path).isFile();
}

const ST_Box* physicalBox(const CT_PageArea* area)
{
    // Null covers both a missing area and a box marked null, which lets pageSize go on to the next
    // source.
    return area && !area->PhysicalBox.isNull ? &area->PhysicalBox : nullptr;
}

template <class T>
T* firstOf(const QVector<T*>* list)
{
    return list && !list->isEmpty() ? list->first() : nullptr;
}

const Signature* firstSignature(const CT_Signature* entry)
{
    return entry ? firstOf(entry->SignatureList) : nullptr;
}

const CT_StampAnnot* stampOf(const CT_Signature* entry)
{
    const Signature* signature = firstSignature(entry);
    // A gap anywhere between the entry and its stamp gives null, so callers have a single pointer
    // to test.
    return signature && signature->SignedInfo ? signature->SignedInfo->StampAnnot : nullptr;
}

QString folderOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absolutePath());
}

// A signature value is only read beside the Signature.xml that names it: the seal engine checks the
// value against the Signature.xml of its own folder, which must be this signature's.
QString signedValuePath(const CT_Signature* entry, const Signature* signature)
{
    const QString value = signature->SignedValue.absolutePath;
    const QString own = entry->BaseLoc.absolutePath;
    // A value in Signs/Sign_0 beside that folder's own Signature.xml passes; one in Signs/Sign_1
    // named by the same entry gives an empty path, which is then reported as missing files.
    if (value.isEmpty() || own.isEmpty() || folderOf(value) != folderOf(own))
        return QString();
    return value;
}

// The text of a byte field up to its first zero byte.
QString untilZero(const QByteArray& bytes)
{
    // qstrnlen stops at the array's size, so a field without a zero byte is taken whole.
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

bool digestMatches(const CT_Reference* reference, int hash)
{
    // A reference without a resolved path never matches, so VerifySeal counts it as a changed
    // file. The digest is compared with CheckValue as text, letter case included.
    const QString path = reference->FileRef.absolutePath;
    const QString digest = path.isEmpty() ? QString() : untilZero(SealDo::DigestFile(path, hash));
    qCDebug(lcReader) << "DigestFile filename " << path;
    qCDebug(lcReader) << "FileValue " << reference->CheckValue;
    qCDebug(lcReader) << "DigestFile = " << digest;
    return !path.isEmpty() && digest == reference->CheckValue;
}

// The signature list changes whenever a signature is added, so it is never part of the check.
bool isSignatureList(const CT_Reference* reference)
{
    return reference->FileRef.absolutePath.lastIndexOf(QLatin1String("/Signatures.xml")) > 0;
}

const ::References* referencesOf(const CT_SealData* sealData)
{
    return sealData && sealData->signedInfo ? sealData->signedInfo->References : nullptr;
}

// The page an entry is listed on: its stamp's page, or the first page when it names none of the
// document's pages, so that every signature is shown and counted.
int listedPage(const CT_Signature* entry, int pageCount)
{
    const CT_StampAnnot* stamp = stampOf(entry);
    // PageRef.id counts from 1: among 5 pages, id 3 gives index 2, while 0 or 9 falls through to
    // index 0. The single index per entry keeps pageSeals from listing a signature on two pages.
    if (stamp && !stamp->PageRef.isNull && stamp->PageRef.id >= 1 && stamp->PageRef.id <= pageCount)
        return int(stamp->PageRef.id - 1);
    return 0;
}

// A seal picture for an entry whose signature value gave none: the entry's own seal file, when it is one.
void drawEntrySeal(const CT_SignedInfo* info, CT_SealData* record)
{
    if (!record->picPath.isEmpty() || !info || !info->Seal || info->Seal->BaseLoc.absolutePath.isEmpty())
        return;
    const QString picture = SealDo::CreateTempPath();
    record->picPath = picture;
    SealDo::GetSealFilePath(info->Seal->BaseLoc.absolutePath, record);
    // No width or height means that no picture was drawn; the path is cleared together with the
    // file so that the record does not name a picture that is gone.
    if (record->picWidth <= 0 || record->picHeight <= 0) {
        QFile::remove(picture);
        record->picPath.clear();
    }
}

// Reads the entry's signature value into the record; what keeps it from being checked becomes the
// record's problem.
void readSignatureValue(const CT_Signature* entry, const Signature* signature, CT_SealData* record)
{
    if (entry->Type == QLatin1String("Sign")) {
        record->problem = RdParseOfd::unsupportedText();
        return;
    }
    const QString valuePath = signature ? signedValuePath(entry, signature) : QString();
    // An empty path is given the code -2 directly, so it ends in the same missing-files text as a
    // -2 from the read. Codes other than -2 and -1 leave the problem empty.
    const long read = valuePath.isEmpty() ? -2 : SealDo::GetSignDataWFilePath(valuePath, record);
    if (read == -2)
        record->problem = RdParseOfd::missingFilesText();
    else if (read == -1)
        record->problem = RdParseOfd::unsupportedText();
}
}

RdParseOfd::RdParseOfd(QObject* parent)
    : QObject(parent),
      m_thread(new QThread)
{
    // Arguments of a queued signal are copied between threads, which Qt can do only for registered
    // types.
    qRegisterMetaType<PageInfo*>();
    qRegisterMetaType<Signatures*>();
    qRegisterMetaType<QList<OfdDrawData*>>();
    qRegisterMetaType<QSharedPointer<OFD>>();
    m_thread->setObjectName(QStringLiteral("RdParseOfd"));
    // Queued slots run in the thread their object lives in, so this move is what puts the loading
    // on the worker. Qt moves only an object that has no parent.
    moveToThread(m_thread);
    connect(this, &RdParseOfd::sigOfdToDoc, this, &RdParseOfd::onStartOfdToDoc);
    m_thread->start(QThread::InheritPriority);
}

RdParseOfd::~RdParseOfd()
{
    // The flag is set first because quit takes effect only when the running slot returns, and
    // loadPages stops early only on seeing the flag. The thread object may be deleted only once
    // wait has returned.
    m_cancelled = true;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void RdParseOfd::startParse(const QString& filePath)
{
    // From another thread this only queues the load and returns; files requested in a row are
    // loaded one after the other.
    emit sigOfdToDoc(filePath);
}

int RdParseOfd::GetHashAlgorithm(const QString& method)
{
    static const struct
    {
        const char* name;
        const char* oid;
        HashAlgorithm hash;
    } kMethods[] = {
        {"SM3", "1.2.156.10197.1.401", HashSm3},
        {"MD5", "1.2.840.113549.2.5", HashMd5},
        {"SHA1", "1.3.14.3.2.26", HashSha1},
        {"SHA256", "2.16.840.1.101.3.4.2.1", HashSha256},
    };
    if (method == QLatin1String("SHA-1"))
        return HashSha1;
    // Names and identifiers must match exactly, so "sha256" in small letters gives HashUnknown.
    for (const auto& known : kMethods) {
        if (method == QLatin1String(known.name) || method == QLatin1String(known.oid))
            return known.hash;
    }
    return HashUnknown;
}

// True means that a listed file no longer matches its digest, not that the seal holds. The first
// mismatch settles it. False also covers a missing list and an unknown digest method; sealRecord
// tells the latter apart with canCheckFiles.
bool RdParseOfd::VerifySeal(const CT_SealData* sealData)
{
    const ::References* references = referencesOf(sealData);
    qCDebug(lcReader) << "VerifySeal start......";
    if (!references || !references->ReferenceList)
        return false;
    qCDebug(lcReader) << "DigestFile qsMethod " << references->CheckMethod;
    const int hash = GetHashAlgorithm(references->CheckMethod);
    // A digest that cannot be computed says nothing about the files.
    if (hash == HashUnknown)
        return false;
    for (const CT_Reference* reference : *references->ReferenceList) {
        if (reference && !isSignatureList(reference) && !digestMatches(reference, hash))
            return true;
    }
    return false;
}

bool RdParseOfd::canCheckFiles(const CT_SealData* sealData)
{
    const ::References* references = referencesOf(sealData);
    // A record without references passes, as there is no digest method that could be unknown.
    return !references || GetHashAlgorithm(references->CheckMethod) != HashUnknown;
}

QString RdParseOfd::unsupportedText()
{
    return QStringLiteral("签名格式不支持，无法验证");
}

QString RdParseOfd::missingFilesText()
{
    return QStringLiteral("签名文件缺失，无法验证");
}

QString RdParseOfd::unknownDigestText()
{
    return QStringLiteral("摘要算法不支持，无法验证签名覆盖的文件");
}

void RdParseOfd::setPackageReader(PackageReader reader)
{
    // Null brings the default reader back, so readPackage can call the stored pointer without a
    // test.
    packageReader = reader ? reader : &parsePackage;
}

// Memory runs out on hostile files: that fails this load only, never the program and its other tabs.
void RdParseOfd::onStartOfdToDoc(const QString& filePath)
{
    try {
        load(filePath);
    } catch (const std::bad_alloc&) {
        qCWarning(lcReader) << "Out of memory while reading" << filePath;
        // An empty m_ownFolder means there is no folder, or that loadPages has already handed it
        // out; the files of pages already sent then stay.
        if (!m_ownFolder.isEmpty())
            ZipTool::deleteFolder(m_ownFolder);
        m_ownFolder.clear();
        emit sigParseFailed(filePath, QStringLiteral("内存不足，无法读取该文件"));
    }
}

void RdParseOfd::load(const QString& filePath)
{
    if (cancelled())
        return;
    QElapsedTimer timer;
    timer.start();
    QString tempPath;
    QString failure;
    // The shared pointer takes ownership of the parsed model. When it is null, unzipFile has set
    // the failure text and deleted any folder it had made.
    const QSharedPointer<OFD> model(unzipFile(filePath, tempPath, failure));
    qCDebug(lcReader) << "onStartOfdToDoc" << "time:" << timer.elapsed();
    if (!model) {
        emit sigParseFailed(filePath, failure);
        return;
    }
    if (cancelled()) {
        ZipTool::deleteFolder(tempPath);
        m_ownFolder.clear();
        return;
    }
    loadPages(model, filePath, tempPath);
}

OFD* RdParseOfd::unzipFile(const QString& filePath, QString& tempPath, QString& failure)
{
    if (!isRegularFile(filePath)) {
        failure = QStringLiteral("文件不存在或不是普通文件");
        return nullptr;
    }
    tempPath = ZipTool().FilePathToFloderPath(filePath);
    qCDebug(lcReader) << "Temp path is :" << tempPath;
    if (tempPath.isEmpty()) {
        failure = QStringLiteral("无法创建工作目录");
        return nullptr;
    }
    // From here on the folder is deleted on failure, also when an allocation fails further down.
    m_ownFolder = tempPath;
    // The working folder is new and unique, so there is nothing of an earlier opening to delete.
    OFD* root = readPackage(filePath, tempPath, failure);
    if (!root) {
        ZipTool::deleteFolder(tempPath);
        m_ownFolder.clear();
    }
    return root;
}

OFD* RdParseOfd::readPackage(const QString& filePath, const QString& folder, QString& failure)
{
    QString refusal;
    if (ZipTool::extractDir(filePath, folder, &refusal).isEmpty()) {
        failure = refusal.isEmpty() ? QStringLiteral("文件不是有效的OFD压缩包") : refusal;
        return nullptr;
    }
    // The unique_ptr deletes a model that readProblem refuses; an accepted one is released to the
    // caller.
    std::unique_ptr<OFD> root(packageReader.load()(folder + QStringLiteral("/OFD.xml")));
    failure = readProblem(root.get());
    return failure.isEmpty() ? root.release() : nullptr;
}

QString RdParseOfd::readProblem(const OFD* root)
{
    if (!root)
        return QStringLiteral("无法解析OFD文档结构");
    // loadPages takes the first document and its page list without testing them, relying on these
    // checks. Further documents in the package are not looked at.
    const Document* document = firstOf(root->Documents);
    if (!document)
        return QStringLiteral("OFD文件中没有文档");
    if (!document->Pages || !document->Pages->PageList || document->Pages->PageList->isEmpty())
        return QStringLiteral("OFD文档中没有页面");
    return QString();
}

void RdParseOfd::loadPages(const QSharedPointer<OFD>& model, const QString& filePath, const QString& tempPath)
{
    const Document* document = model->Documents->first();
    Signatures* signatures = firstOf(model->SignatureLists);
    const QVector<Page*>& pages = *document->Pages->PageList;
    const int count = pages.size();
    const bool withProgress = count >= kProgressFromPages;
    const RdOfdConverter converter(document->IDTable);
    RdOfdPageContent content(document, converter);
    // The seals of the pages share these: each file is digested and each issuer fetched once.
    const FileDigests digests;
    // Neither object is named again: they work by being alive during the loop, so they must be
    // neither dropped as unused nor moved into it.
    const IssuerDownloads issuers;
    if (withProgress)
        emit sigProgress(kProgressStart);
    // The signal hands the folder to its receivers, so the loader gives it up first; otherwise
    // running out of memory on a later page would delete files that pages already sent refer to.
    m_ownFolder.clear();
    emit sigSendSign(signatures, tempPath, model);
    bool toldIncomplete = false;
    for (int j = 0; j < count && !cancelled(); ++j) {
        const Page* page = pages.at(j);
        auto* info = new PageInfo;
        info->index = j;
        info->pageCount = count;
        info->pageSize = pageSize(page, document);
        info->filePath = filePath;
        info->tempPath = tempPath;
        info->pkiDelegate = pageSeals(signatures, j, count);
        const QList<OfdDrawData*> records = content.records(page);
        // lastComplete speaks of the records call just made, so it has to be asked before the next
        // page is read. The notice goes out once per document and names the first page that was
        // cut.
        if (!content.lastComplete() && !toldIncomplete) {
            toldIncomplete = true;
            emit sigRecordsIncomplete(filePath, QStringLiteral("第%1页的对象超过%2个，只显示前%2个，页面内容不完整")
                                                    .arg(j + 1)
                                                    .arg(kMaxPageObjects));
        }
        // Both the info and the records go out as pointers and are not touched here afterwards.
        emit sigPageFinish(info, records);
        // Pages cover the range from 20 up to 95: with 100 pages, index 50 reports 50 * 75 / 100 +
        // 20 = 57.5 and the last page 94.25, before the final 100. Documents of up to 30 pages
        // report no progress.
        if (withProgress)
            emit sigProgress(j * kProgressPages / count + kProgressStart);
    }
    if (withProgress && !cancelled())
        emit sigProgress(kProgressEnd);
}

bool RdParseOfd::cancelled() const
{
    return m_cancelled.load();
}

QSizeF RdParseOfd::pageSize(const Page* page, const Document* document)
{
    // The page's own box comes first, then the document's, then A4. A box is taken as a whole, so
    // width and height come from the same source.
    const ST_Box* box = physicalBox(page ? page->Area : nullptr);
    if (!box && document->CommonData)
        box = physicalBox(document->CommonData->PageArea);
    const double width = box ? box->width : kFallbackWidth;
    const double height = box ? box->height : kFallbackHeight;
    return QSizeF(UnitTool::mmToPixel(width), UnitTool::mmToPixel(height));
}

RdPkiDelegate* RdParseOfd::pageSeals(const Signatures* signatures, int pageIndex, int pageCount)
{
    // A page without seals gets an empty holder, not null.
    auto* holder = new RdPkiDelegate;
    if (!signatures || !signatures->SignatureEntries)
        return holder;
    for (const CT_Signature* entry : *signatures->SignatureEntries) {
        if (entry && listedPage(entry, pageCount) == pageIndex)
            holder->addCtSealData(sealRecord(entry, pageIndex));
    }
    return holder;
}

CT_SealData* RdParseOfd::sealRecord(const CT_Signature* entry, int pageIndex)
{
    const Signature* signature = firstSignature(entry);
    CT_SignedInfo* info = signature ? signature->SignedInfo : nullptr;
    CT_SealData* record = RdPkiDelegate::newSealData();
    record->pageIndex = pageIndex;
    // The steps build on each other: the signed info has to be in the record before VerifySeal
    // looks for its references, and drawEntrySeal steps in only if reading the signature value
    // left the picture path empty.
    record->setSignedInfo(info);
    if (info)
        record->signedAt = SealChecks::timeOf(info->SignatureDateTime.toLatin1());
    readSignatureValue(entry, signature, record);
    drawEntrySeal(info, record);
    record->docChanged = VerifySeal(record);
    // A problem found earlier is kept. Without this text, docChanged would be false for an unknown
    // digest method and look like a passed check.
    if (record->problem.isEmpty() && !canCheckFiles(record))
        record->problem = unknownDigestText();
    const QByteArray cert = record->signCert;
    // Comes after the signature value is read, since it works on the certificates and the signing
    // time held in the record.
    record->certStatus = SealDo::VerifySignerCertificate(untilZero(cert), record->issuerCerts, record->signedAt);
    // Without a stamp the position stays as newSealData set it.
    if (const CT_StampAnnot* stamp = info ? info->StampAnnot : nullptr) {
        record->x = UnitTool::mmToPixel(stamp->Boundary.x);
        record->y = UnitTool::mmToPixel(stamp->Boundary.y);
    }
    return record;
}
