/*
 * Places one seal on an open document, either by signing a PDF working copy in place or by adding
 * a signed entry to an unpacked OFD package. stampFile chooses by document type. The OFD way takes
 * a snapshot, checks the seal materials in signOfd, has a Doc_OFDConvertor write the entry and
 * then signs it; a nonzero result puts the list, tempPath and the folder back. Both ways report
 * success through signals_SignOFDFinsh, handing over a new record. The working path, seal picture,
 * certificate and PIN are stored by setters beforehand.
 */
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
#include "PackagePath.h"
#include "SealDo.h"
#include "SealParamsScope.h"
#include "SecretText.h"
#include "Signatures.h"
#include "pdf/pdf-sign.h"

#include <QDir>
#include <QImageReader>

#include <cstring>

namespace {
// Half of the converter's kSealSide of 160. The two change together, or the record's corner would
// no longer match the annotation's box.
const int kSealHalf = 80; // pixels: half the seal picture's side
// Results of an OFD stamp that fails before the seal engine answers.
const int kNoPackage = 3;
const int kWriteFailed = 4;
const int kRefused = 5;
// Results of a PDF stamp.
const int kPdfSignFailed = 1;
const int kPicturePathTooLong = 7;

// Signs the PDF at file in place; the library's message on failure (valid until ctx is dropped),
// else null. Only plain data here: a failure jumps out of the try block.
const char *signPdfInPlace(fz_context *ctx, const char *file, const char *cert, const char *pin, const char *tsa,
                           pdf_sign_params_s *params)
{
    // Assigned only in the catch block: fz_try rests on setjmp, and a local changed inside the try
    // block could have an indeterminate value after the jump.
    const char *error = nullptr;
    fz_try(ctx)
    {
        // Converts params->rect in place, so it has to run before sign_pfx reads the rectangle.
        // The file is then named as both input and output.
        fnk_page_rect_to_user_space(ctx, file, params->page, params->rect);
        sign_pfx(ctx, file, cert, pin, tsa, file, params);
    }
    fz_catch(ctx) error = fz_caught_message(ctx);
    return error;
}
}

DocDataDelegate::DocDataDelegate(QObject *parent)
    : QObject(parent), tempPath(QDir::tempPath() + QLatin1Char('/'))
{
}

DocDataDelegate::~DocDataDelegate()
{
    // Wiped while the string still exists; its own destructor would only release the memory with
    // the PIN in it.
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
    // Setting the same path again keeps the PIN. For a new certificate, setStampPin has to come
    // after this call, or the PIN is lost.
    if (path != cerDataPath)
        SecretText::wipe(stampPin);
    cerDataPath = path;
}

void DocDataDelegate::setStampPin(const QString &pin)
{
    // The old PIN is overwritten first, as the assignment alone would let go of its characters
    // unwiped.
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
    // Replaces the pointer only; a list held before is not freed here.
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
    // Counts the page delegates added by addPage; getPageCount answers the separate number stored
    // by setPageCount.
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
    // Appends, so resources given earlier stay in the list.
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
    // Taken before signOfd writes anything, so that restore has the untouched package to go back
    // to.
    const PackageSnapshot snapshot(root);
    // A copy is needed because writeSealEntry changes tempPath through a reference.
    const QString previousPath = tempPath;
    // -1 stands for no list at all and 0 for a list without entries; dropNewEntries deletes the
    // list in the first case and keeps it in the second.
    const int previousCount = signatures ? signatures->SignatureEntries->size() : -1;
    std::unique_ptr<CT_SealData> record;
    // Stays in force when signOfd throws, so an Exception ends in the same rollback as a returned
    // failure.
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
    // Reached only with result 0, when signEntry has filled the record; the release leaves its
    // deletion to the receiver.
    emit signals_SignOFDFinsh(record.release(), page);
    return 0;
}

int DocDataDelegate::stampPdf(int page, const QPointF &point)
{
    stampErrorText.clear();
    pdf_sign_params_s params{};
    const QByteArray picture = sealDataPath.toUtf8();
    // Equality is refused too, as the terminating zero needs a byte: an array of 100 bytes takes a
    // path of at most 99. The memcpy below copies that zero along.
    if (picture.size() >= int(sizeof(params.image_path)))
        return failPdfStamp(kPicturePathTooLong, tr("The path of the seal picture is too long."));
    // Only the picture's size is needed here; one that cannot be read makes an invisible signature.
    const QSize size = QImageReader(sealDataPath).size();
    // An unreadable picture reports a size of -1 by -1, which becomes 0 here and shrinks the
    // rectangle to the click point. Halves are whole numbers, so a width of 101 is placed as 100.
    const int halfWidth = qMax(size.width(), 0) / 2, halfHeight = qMax(size.height(), 0) / 2;
    params.page = page;
    // As the page is drawn, from its top-left corner; the signer's side turns it into PDF user space.
    params.rect[0] = float(point.x() - halfWidth);
    // A click at (200, 300) with a picture of 120 by 80 gives the rectangle 140, 260, 260, 340.
    params.rect[1] = float(point.y() - halfHeight);
    params.rect[2] = float(point.x() + halfWidth);
    params.rect[3] = float(point.y() + halfHeight);
    std::memcpy(params.image_path, picture.constData(), size_t(picture.size()) + 1);

    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx)
        return failPdfStamp(kPdfSignFailed, tr("The PDF signer could not be started."));
    rdForwardMuPdfMessages(ctx);
    // Kept in named variables so that the pointers from constData stay valid through the signing
    // call.
    const QByteArray file = tempPath.toUtf8(), cert = cerDataPath.toUtf8();
    const QByteArray tsa = RdServiceSettings::timestampAddress().toUtf8();
    // Not const, unlike its neighbours, because its bytes are overwritten after signing.
    QByteArray pin = stampPin.toUtf8();
    const char *error = signPdfInPlace(ctx, file.constData(), cert.constData(), pin.constData(), tsa.constData(),
                                       &params);
    // Copied before the context is dropped, since the text belongs to the context. The PIN is
    // wiped before the error is examined, so both outcomes pass through it.
    const QString message = error ? QString::fromUtf8(error) : QString();
    SecretText::wipe(pin.data(), size_t(pin.size()));
    fz_drop_context(ctx);
    if (error)
        return failPdfStamp(kPdfSignFailed, tr("The PDF could not be signed: %1").arg(message));

    // field_name is not set in this method, so it is read only after signing. Position and size
    // repeat the rectangle as drawn, since params.rect was converted meanwhile.
    auto record = new CT_SealData(QString::fromUtf8(params.field_name), 2 * halfWidth, 2 * halfHeight, sealDataPath,
                                  QString(), QString(), QString(), QByteArray(), QByteArray(), QString(),
                                  point.x() - halfWidth, point.y() - halfHeight, QString(), QString(), QByteArray());
    // 1 marks a PDF seal; signEntry sets 2 for an OFD one.
    record->sealKind = 1;
    record->pageIndex = page;
    emit signals_SignOFDFinsh(record, page);
    return 0;
}

int DocDataDelegate::failPdfStamp(int result, const QString &reason)
{
    // Hands `result` back so that each failing step can store its reason and leave in one
    // statement.
    stampErrorText = reason;
    qCWarning(lcPdf).noquote() << "PDF stamp of" << tempPath << "failed:" << reason;
    return result;
}

int DocDataDelegate::signOfd(int page, const QPointF &point, std::unique_ptr<CT_SealData> &record)
{
    SealDo seal;
    // Declared after `seal`, so it is destroyed first, while the engine it refers to still exists.
    const SealParamsScope params(seal);
    seal.setSealPathFile(sealDataPath);
    seal.setSignCertPathFile(cerDataPath);
    seal.setPin(stampPin);
    // Refused before anything is written.
    stampErrorText = seal.SigningRefusal();
    // The assignment above also clears the text of an earlier stamp when there is no refusal.
    if (!stampErrorText.isEmpty()) {
        qCWarning(lcReader).noquote() << "Stamp refused:" << stampErrorText;
        return kRefused;
    }
    return signEntry(seal, page, point, record);
}

int DocDataDelegate::signEntry(SealDo &seal, int page, const QPointF &point, std::unique_ptr<CT_SealData> &record)
{
    // Files may already have been written when this fails; undoing them is left to stampFile.
    if (!writeStampFile(page, point))
        return kWriteFailed;
    // The position is the seal's top-left corner: a click at (200, 300) gives (120, 220), the
    // corner setCT_StampAnnot uses.
    auto made = std::make_unique<CT_SealData>(QString(), 0, 0, QString(), QString(), QString(), QString(),
                                              QByteArray(), QByteArray(), QString(), point.x() - kSealHalf,
                                              point.y() - kSealHalf, QString(), QString(), QByteArray());
    made->sealKind = 2;
    made->pageIndex = page;
    // `signatures` cannot be null here, as writeStampFile creates the list when there was none.
    const long signedResult = Doc_OFDConvertor::signLastEntry(seal, *signatures, *made);
    if (signedResult != 0)
        return int(signedResult);
    // Handed over only after signing succeeded, so the caller's record stays empty on every
    // earlier return.
    record = std::move(made);
    return 0;
}

bool DocDataDelegate::writeStampFile(int page, const QPointF &point)
{
    Doc_OFDConvertor convertor;
    convertor.setDocDelegate(this);
    // Noted before a list is created, because writeSealEntry has to know whether the package
    // already had one: only without one does it update "OFD.xml" and start a new list file.
    const bool held = signatures != nullptr;
    if (!held)
        signatures = new Signatures;
    auto entry = std::make_unique<CT_Signature>(QStringLiteral("Seal"), QString(), QString());
    // nextEntryId may throw; the unique_ptr then frees the entry, and stampFile's rollback deletes
    // a list created above.
    entry->setID(Doc_OFDConvertor::nextEntryId(*signatures));
    convertor.setCtSign(entry.release());
    // tempPath goes in by reference and ends as the folder whose "Signs" holds the list.
    return convertor.writeSealEntry(signatures, held, tempPath, page, point);
}

void DocDataDelegate::dropNewEntries(int count)
{
    // Nothing to undo when the stamp was refused before writeStampFile created a list.
    if (!signatures)
        return;
    if (count < 0) {
        delete signatures;
        signatures = nullptr;
        return;
    }
    // With count 2 and three entries, the last one is taken out and deleted; the first two keep
    // their places.
    while (signatures->SignatureEntries->size() > count)
        delete signatures->SignatureEntries->takeLast();
}
