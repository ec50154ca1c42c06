#include "rdparseofd.h"

#include "CT_CommonData.h"
#include "CT_Image.h"
#include "CT_Layer.h"
#include "CT_PageArea.h"
#include "CT_Path.h"
#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "CT_Text.h"
#include "Document.h"
#include "OFDParser.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "SealDo.h"
#include "Signature.h"
#include "UnitTool.h"
#include "ZipTool.h"
#include "rdlog.h"
#include "rdofdconverter.h"
#include "rdpkidelegate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSizeF>
#include <QThread>

#include <memory>

namespace {
const int kProgressFromPages = 31;
const double kProgressStart = 20.0;
const double kProgressPages = 75.0;
const double kProgressEnd = 100.0;
// The page size when neither the page nor the document gives one: A4.
const double kFallbackWidth = 210;
const double kFallbackHeight = 297;

// Folders, empty names and names ending in "/" are never opened (and so nothing is unpacked or removed).
bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && !path.endsWith(QLatin1Char('/')) && QFileInfo(path).isFile();
}

const ST_Box* physicalBox(const CT_PageArea* area)
{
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
    if (value.isEmpty() || own.isEmpty() || folderOf(value) != folderOf(own))
        return QString();
    return value;
}

// The text of a byte field up to its first zero byte.
QString untilZero(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

bool digestMatches(const CT_Reference* reference, int hash)
{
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
}

RdParseOfd::RdParseOfd(QObject* parent)
    : QObject(parent),
      m_thread(new QThread)
{
    qRegisterMetaType<PageInfo*>();
    qRegisterMetaType<Signatures*>();
    qRegisterMetaType<QList<OfdDrawData*>>();
    qRegisterMetaType<QSharedPointer<OFD>>();
    m_thread->setObjectName(QStringLiteral("RdParseOfd"));
    moveToThread(m_thread);
    connect(this, &RdParseOfd::sigOfdToDoc, this, &RdParseOfd::onStartOfdToDoc);
    m_thread->start(QThread::InheritPriority);
}

RdParseOfd::~RdParseOfd()
{
    m_cancelled = true;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void RdParseOfd::startParse(const QString& filePath)
{
    emit sigOfdToDoc(filePath);
}

int RdParseOfd::GetHashAlgorithm(const QString& method)
{
    if (method == QLatin1String("SM3"))
        return HashSm3;
    if (method == QLatin1String("MD5"))
        return HashMd5;
    if (method == QLatin1String("SHA-1") || method == QLatin1String("SHA1"))
        return HashSha1;
    if (method == QLatin1String("SHA256"))
        return HashSha256;
    return HashSha224;
}

bool RdParseOfd::VerifySeal(const CT_SealData* sealData)
{
    const ::References* references =
        sealData && sealData->signedInfo ? sealData->signedInfo->References : nullptr;
    qCDebug(lcReader) << "VerifySeal start......";
    if (!references || !references->ReferenceList)
        return false;
    qCDebug(lcReader) << "DigestFile qsMethod " << references->CheckMethod;
    const int hash = GetHashAlgorithm(references->CheckMethod);
    for (const CT_Reference* reference : *references->ReferenceList) {
        if (reference && !isSignatureList(reference) && !digestMatches(reference, hash))
            return true;
    }
    return false;
}

void RdParseOfd::onStartOfdToDoc(const QString& filePath)
{
    if (cancelled())
        return;
    QElapsedTimer timer;
    timer.start();
    QString tempPath;
    QString failure;
    const QSharedPointer<OFD> model(unzipFile(filePath, tempPath, failure));
    qCDebug(lcReader) << "onStartOfdToDoc" << "time:" << timer.elapsed();
    if (!model) {
        emit sigParseFailed(filePath, failure);
        return;
    }
    if (cancelled()) {
        ZipTool::deleteFolder(tempPath);
        return;
    }
    loadPages(model, filePath, tempPath);
}

OFD* RdParseOfd::unzipFile(const QString& filePath, QString& tempPath, QString& failure) const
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
    // The working folder is new and unique, so there is nothing of an earlier opening to delete.
    OFD* root = readPackage(filePath, tempPath, failure);
    if (!root)
        ZipTool::deleteFolder(tempPath);
    return root;
}

OFD* RdParseOfd::readPackage(const QString& filePath, const QString& folder, QString& failure)
{
    if (ZipTool::extractDir(filePath, folder).isEmpty()) {
        failure = QStringLiteral("文件不是有效的OFD压缩包");
        return nullptr;
    }
    std::unique_ptr<OFD> root(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    failure = readProblem(root.get());
    return failure.isEmpty() ? root.release() : nullptr;
}

QString RdParseOfd::readProblem(const OFD* root)
{
    if (!root)
        return QStringLiteral("无法解析OFD文档结构");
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
    if (withProgress)
        emit sigProgress(kProgressStart);
    emit sigSendSign(signatures, tempPath, model);
    for (int j = 0; j < count && !cancelled(); ++j) {
        const Page* page = pages.at(j);
        auto* info = new PageInfo;
        info->index = j;
        info->pageCount = count;
        info->pageSize = pageSize(page, document);
        info->filePath = filePath;
        info->tempPath = tempPath;
        info->pkiDelegate = pageSeals(signatures, j);
        emit sigPageFinish(info, pageRecords(page, converter));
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
    const ST_Box* box = physicalBox(page ? page->Area : nullptr);
    if (!box && document->CommonData)
        box = physicalBox(document->CommonData->PageArea);
    const double width = box ? box->width : kFallbackWidth;
    const double height = box ? box->height : kFallbackHeight;
    return QSizeF(UnitTool::mmToPixel(width), UnitTool::mmToPixel(height));
}

QList<OfdDrawData*> RdParseOfd::pageRecords(const Page* page, const RdOfdConverter& converter)
{
    QList<OfdDrawData*> records;
    if (!page || !page->Layers)
        return records;
    // Within a layer texts lie over images over paths; nested page blocks are not drawn.
    for (const CT_Layer* layer : *page->Layers) {
        if (!layer)
            continue;
        for (const CT_Path* path : *layer->PathObject)
            converter.drawCtPath(path, records);
        for (const CT_Image* image : *layer->ImageObject)
            converter.drawCtImage(image, records);
        for (const CT_Text* text : *layer->TextObject)
            converter.drawCtText(text, records);
    }
    return records;
}

RdPkiDelegate* RdParseOfd::pageSeals(const Signatures* signatures, int pageIndex)
{
    auto* holder = new RdPkiDelegate;
    if (!signatures || !signatures->SignatureEntries)
        return holder;
    for (const CT_Signature* entry : *signatures->SignatureEntries) {
        const CT_StampAnnot* stamp = stampOf(entry);
        if (stamp && !stamp->PageRef.isNull && stamp->PageRef.id == pageIndex + 1)
            holder->addCtSealData(sealRecord(entry));
    }
    return holder;
}

CT_SealData* RdParseOfd::sealRecord(const CT_Signature* entry)
{
    const Signature* signature = firstSignature(entry);
    CT_SignedInfo* info = signature->SignedInfo;
    CT_SealData* record = RdPkiDelegate::newSealData();
    const QString valuePath = signedValuePath(entry, signature);
    if (!valuePath.isEmpty())
        SealDo::GetSignDataWFilePath(valuePath, record);
    record->setSignedInfo(info);
    record->docChanged = VerifySeal(record);
    const QByteArray cert = record->signCert;
    record->certStatus = SealDo::VerifyCertsValidity(untilZero(cert), int(qstrnlen(cert.constData(), uint(cert.size()))));
    record->x = UnitTool::mmToPixel(info->StampAnnot->Boundary.x);
    record->y = UnitTool::mmToPixel(info->StampAnnot->Boundary.y);
    record->pageIndex = int(info->StampAnnot->PageRef.id - 1);
    return record;
}
