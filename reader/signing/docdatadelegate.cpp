#include "docdatadelegate.h"

#include "doc_ofdconvertor.h"
#include "docpagedelegate.h"
#include "packagesnapshot.h"
#include "rdlog.h"
#include "rdmupdfmessages.h"
#include "rdservicesettings.h"

#include "CT_SealData.h"
#include "CT_Signature.h"
#include "Exception.h"
#include "InvalidValueException.h"
#include "OFDWriter.h"
#include "PackagePath.h"
#include "PackageXml.h"
#include "SealDo.h"
#include "SecretText.h"
#include "Signature.h"
#include "Signatures.h"
#include "pdf/pdf-sign.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <climits>
#include <cstring>

namespace {
const int kSealHalf = 80; // pixels: half the seal picture's side
const int kFirstAnnotId = 21;
const int kLaterAnnotId = 20;
// Results of an OFD stamp that fails before the seal engine answers.
const int kNoPackage = 3;
const int kWriteFailed = 4;
const int kRefused = 5;
// Results of a PDF stamp.
const int kPdfSignFailed = 1;
const int kPicturePathTooLong = 7;

QString entryLocation(int n)
{
    return QStringLiteral("/Sign_%1/Signature.xml").arg(n);
}

// The last entry's ID + 1; a list without entries starts at 2, as its file entry is written as 1.
int nextEntryId(const Signatures &model)
{
    if (model.SignatureEntries->isEmpty())
        return 2;
    const qint64 next = model.SignatureEntries->last()->ID.id + 1;
    if (next < 0 || next > INT_MAX)
        throw InvalidValueException(QStringLiteral("Invalid Value in ID in CT_Signature: ") + QString::number(next));
    return int(next);
}

// The document folder of an entry: its location up to the first "/Signs" inside the package, so
// that a working folder named after a file such as "Signs.ofd" is not cut.
QString entryDocumentFolder(const CT_Signature &entry)
{
    const QString path = PackagePath::cleaned(entry.BaseLoc.absolutePath);
    const QString root = PackagePath::findRoot(QFileInfo(path).path());
    const int cut = path.indexOf(QLatin1String("/Signs"), root.size());
    return cut < 0 ? path : path.left(cut);
}

// The signature list named by the first DocBody of the package's "OFD.xml"; empty when none.
QString listFile(const QString &root)
{
    QFile file(root + QStringLiteral("/OFD.xml"));
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !PackageXml::load(file.readAll(), document))
        return QString();
    const QString name = document.firstChildElement(QStringLiteral("ofd:OFD"))
                             .firstChildElement(QStringLiteral("ofd:DocBody"))
                             .firstChildElement(QStringLiteral("ofd:Signatures"))
                             .text()
                             .trimmed();
    return name.isEmpty() ? QString() : PackagePath::cleaned(root + QLatin1Char('/') + name);
}

// Signs the PDF at file in place; the library's message on failure (valid until ctx is dropped),
// else null. Only plain data here: a failure jumps out of the try block.
const char *signPdfInPlace(fz_context *ctx, const char *file, const char *cert, const char *pin, const char *tsa,
                           pdf_sign_params_s *params)
{
    const char *error = nullptr;
    fz_try(ctx)
    {
        fnk_page_rect_to_user_space(ctx, file, params->page, params->rect);
        sign_pfx(ctx, file, cert, pin, tsa, file, params);
    }
    fz_catch(ctx) error = fz_caught_message(ctx);
    return error;
}

// Calls UnInitSealParams however the stamp ends.
struct SealParams
{
    explicit SealParams(SealDo &seal) : seal(seal) { seal.InitSealParams(); }
    ~SealParams() { seal.UnInitSealParams(); }
    SealDo &seal;
};
}

DocDataDelegate::DocDataDelegate(QObject *parent)
    : QObject(parent), tempPath(QDir::tempPath() + QLatin1Char('/'))
{
}

DocDataDelegate::~DocDataDelegate()
{
    SecretText::wipe(stampPin);
    qDeleteAll(pages);
}

void DocDataDelegate::setTempPath(const QString &path)
{
    tempPath = path;
}

QString DocDataDelegate::getTempPath() const
{
    return tempPath;
}

void DocDataDelegate::setSealDataPath(const QString &path)
{
    sealDataPath = path;
}

void DocDataDelegate::setCerDataPath(const QString &path)
{
    if (path != cerDataPath)
        SecretText::wipe(stampPin);
    cerDataPath = path;
}

void DocDataDelegate::setStampPin(const QString &pin)
{
    SecretText::wipe(stampPin);
    stampPin = pin;
}

void DocDataDelegate::setPageHeight(int height)
{
    pageHeight = height;
}

void DocDataDelegate::setDocumentType(DocmentType type)
{
    documentType = type;
}

void DocDataDelegate::addSignatures(Signatures *model)
{
    signatures = model;
}

Signatures *DocDataDelegate::getSignatures()
{
    return signatures;
}

const Signatures *DocDataDelegate::getSignatures() const
{
    return signatures;
}

void DocDataDelegate::addPage(DocPageDelegate *page)
{
    pages.append(page);
}

DocPageDelegate *DocDataDelegate::getPage(int index) const
{
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

int DocDataDelegate::getPageListCount() const
{
    return pages.size();
}

void DocDataDelegate::setPageImageDir(const QString &dir)
{
    pageImageDir = dir;
}

QString DocDataDelegate::getPageImageDir() const
{
    return pageImageDir;
}

void DocDataDelegate::setPageCount(int count)
{
    pageCount = count;
}

int DocDataDelegate::getPageCount() const
{
    return pageCount;
}

void DocDataDelegate::setFilePath(QString path)
{
    filePath = path;
}

QString DocDataDelegate::getFilePath() const
{
    return filePath;
}

void DocDataDelegate::setCommonData(CT_CommonData *data)
{
    commonData = data;
}

CT_CommonData *DocDataDelegate::getCommonData()
{
    return commonData;
}

void DocDataDelegate::setPublicRes(Res *res)
{
    publicRes.append(res);
}

QVector<Res *> &DocDataDelegate::getPublicRes()
{
    return publicRes;
}

void DocDataDelegate::setDocInfo(CT_DocInfo &) {}

bool DocDataDelegate::isPdf() const
{
    return documentType == Pdf;
}

QString DocDataDelegate::stampError() const
{
    return stampErrorText;
}

int DocDataDelegate::stampFile(int page, const QPointF &point)
{
    if (isPdf())
        return stampPdf(page, point);
    const QString root = PackagePath::findRoot(tempPath);
    if (root.isEmpty()) {
        qCWarning(lcReader) << "No package to stamp in the working folder";
        return kNoPackage;
    }
    const PackageSnapshot snapshot(root);
    const QString previousPath = tempPath;
    const int previousCount = signatures ? signatures->SignatureEntries->size() : -1;
    std::unique_ptr<CT_SealData> record;
    int result = kRefused;
    try {
        result = signOfd(page, point, record);
    } catch (const Exception &e) {
        qCWarning(lcReader).noquote() << "Stamp refused:" << e.getMessage();
    }
    if (result != 0) {
        dropNewEntries(previousCount);
        tempPath = previousPath;
        if (!snapshot.restore())
            qCWarning(lcReader) << "The working folder could not be fully restored";
        return result;
    }
    emit signals_SignOFDFinsh(record.release(), page);
    return 0;
}

int DocDataDelegate::stampPdf(int page, const QPointF &point)
{
    stampErrorText.clear();
    pdf_sign_params_s params{};
    const QByteArray picture = sealDataPath.toUtf8();
    if (picture.size() >= int(sizeof(params.image_path)))
        return failPdfStamp(kPicturePathTooLong, tr("The path of the seal picture is too long."));
    // Only the picture's size is needed here; one that cannot be read makes an invisible signature.
    const QSize size = QImageReader(sealDataPath).size();
    const int halfWidth = qMax(size.width(), 0) / 2, halfHeight = qMax(size.height(), 0) / 2;
    params.page = page;
    // As the page is drawn, from its top-left corner; the signer's side turns it into PDF user space.
    params.rect[0] = float(point.x() - halfWidth);
    params.rect[1] = float(point.y() - halfHeight);
    params.rect[2] = float(point.x() + halfWidth);
    params.rect[3] = float(point.y() + halfHeight);
    std::memcpy(params.image_path, picture.constData(), size_t(picture.size()) + 1);

    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx)
        return failPdfStamp(kPdfSignFailed, tr("The PDF signer could not be started."));
    rdForwardMuPdfMessages(ctx);
    const QByteArray file = tempPath.toUtf8(), cert = cerDataPath.toUtf8();
    const QByteArray tsa = RdServiceSettings::timestampAddress().toUtf8();
    QByteArray pin = stampPin.toUtf8();
    const char *error = signPdfInPlace(ctx, file.constData(), cert.constData(), pin.constData(), tsa.constData(),
                                       &params);
    const QString message = error ? QString::fromUtf8(error) : QString();
    SecretText::wipe(pin.data(), size_t(pin.size()));
    fz_drop_context(ctx);
    if (error)
        return failPdfStamp(kPdfSignFailed, tr("The PDF could not be signed: %1").arg(message));

    auto record = new CT_SealData(QString::fromUtf8(params.field_name), 2 * halfWidth, 2 * halfHeight, sealDataPath,
                                  QString(), QString(), QString(), QByteArray(), QByteArray(), QString(),
                                  point.x() - halfWidth, point.y() - halfHeight, QString(), QString(), QByteArray());
    record->sealKind = 1;
    record->pageIndex = page;
    emit signals_SignOFDFinsh(record, page);
    return 0;
}

int DocDataDelegate::failPdfStamp(int result, const QString &reason)
{
    stampErrorText = reason;
    qCWarning(lcPdf).noquote() << "PDF stamp of" << tempPath << "failed:" << reason;
    return result;
}

int DocDataDelegate::signOfd(int page, const QPointF &point, std::unique_ptr<CT_SealData> &record)
{
    SealDo seal;
    const SealParams params(seal);
    seal.setSealPathFile(sealDataPath);
    seal.setSignCertPathFile(cerDataPath);
    seal.setPin(stampPin);
    // Refused before anything is written.
    stampErrorText = seal.SigningRefusal();
    if (!stampErrorText.isEmpty()) {
        qCWarning(lcReader).noquote() << "Stamp refused:" << stampErrorText;
        return kRefused;
    }
    return signEntry(seal, page, point, record);
}

int DocDataDelegate::signEntry(SealDo &seal, int page, const QPointF &point, std::unique_ptr<CT_SealData> &record)
{
    if (!writeStampFile(page, point))
        return kWriteFailed;
    const Signature *signature = signatures->SignatureEntries->last()->SignatureList->first();
    auto made = std::make_unique<CT_SealData>(QString(), 0, 0, QString(), QString(), QString(), QString(),
                                              QByteArray(), QByteArray(), QString(), point.x() - kSealHalf,
                                              point.y() - kSealHalf, QString(), QString(), QByteArray());
    made->sealKind = 2;
    made->pageIndex = page;
    made->setSignedInfo(signature->SignedInfo);
    const long signedResult = seal.SignDatas(signature->SignedValue.absolutePath, made.get());
    if (signedResult != 0)
        return int(signedResult);
    // The signature value carries the PKCS#12's certificates: its issuers are at hand.
    made->certStatus = SealDo::VerifySignerCertificate(QString::fromLatin1(made->signCert),
                                                       QByteArray::fromBase64(made->signCert), 0);
    record = std::move(made);
    return 0;
}

bool DocDataDelegate::writeStampFile(int page, const QPointF &point)
{
    Doc_OFDConvertor convertor;
    convertor.setDocDelegate(this);
    const bool held = signatures != nullptr;
    if (!held)
        signatures = new Signatures;
    Signatures *model = signatures;
    const int n = model->SignatureEntries->size();
    auto entry = std::make_unique<CT_Signature>(QStringLiteral("Seal"), QString(), QString());
    entry->setID(nextEntryId(*model));
    convertor.setCtSign(entry.get());
    if (n > 0)
        tempPath = entryDocumentFolder(*model->SignatureEntries->last());
    else if (held && !moveToListFolder())
        return false;

    OFDWriter writer(model, tempPath + QLatin1Char('/'));
    const bool prepared = held ? writer.UpdataSignaturesXML()
                               : writer.UpdataOFDXMLForSign() && writer.CreateSignatureXML();
    if (!prepared)
        return false;
    const QString signPath = writer.GetSignPath();
    convertor.setCT_StampAnnot(held ? kLaterAnnotId : kFirstAnnotId, point, page);
    convertor.SignALLXML(model, signPath);
    CT_Signature *added = entry.release(); // the model holds it now
    added->setBaseLoc(signPath + QStringLiteral("/Signs/temp"), entryLocation(n));
    return writer.CreateSignsXML(n);
}

bool DocDataDelegate::moveToListFolder()
{
    const QString list = listFile(PackagePath::findRoot(tempPath));
    const QString tail = QStringLiteral("/Signs/Signatures.xml");
    if (!list.endsWith(tail)) {
        qCWarning(lcReader).noquote() << "The signature list is not in a Signs folder:" << list;
        return false;
    }
    tempPath = list.left(list.size() - tail.size());
    return true;
}

void DocDataDelegate::dropNewEntries(int count)
{
    if (!signatures)
        return;
    if (count < 0) {
        delete signatures;
        signatures = nullptr;
        return;
    }
    while (signatures->SignatureEntries->size() > count)
        delete signatures->SignatureEntries->takeLast();
}
