/*
 * Shows a seal picture in a label and judges the signature behind it. Pictures given to the image
 * setters end in addSealIma, which measures and shows them. A check runs from a menu action
 * through sealFails, which joins two results: the digests of the signed files, compared in
 * VerifySeal, and the status of the signer's certificate, read again when a signature value path
 * is set. Both work on the seal record the block owns, so setCT_SealData comes before a useful
 * check. Signseal stands apart from this: it writes a new entry into a passage's package and uses
 * none of the block's own state.
 */
#include "docsealblock.h"

#include "CT_Reference.h"
#include "CT_SealData.h"
#include "CT_SignedInfo.h"
#include "Exception.h"
#include "PackagePath.h"
#include "References.h"
#include "SealChecks.h"
#include "SealDo.h"
#include "Signatures.h"
#include "UnitTool.h"
#include "doc_ofdconvertor.h"
#include "docblock.h"
#include "docpassage.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>

#include <cmath>
#include <exception>
#include <memory>

namespace {
const int kQuality = 100;
const int kFocusLineWidth = 1;
// These texts are also the state that hideSealImg tests, so nothing else may change the action's
// text.
const QString kShowText = QStringLiteral("show sealimg");
const QString kHideText = QStringLiteral("hide sealimg");

bool isSignatureList(const QString& path)
{
    // The index is -1 without a match and 0 when nothing stands before the slash; both give false.
    // For "/tmp/doc/Signs/Signatures.xml" it is 14.
    return path.lastIndexOf(QLatin1String("/Signatures.xml")) >= 1;
}

// The location of the list whose "Signs" lies in `folder`, as the document records it.
ST_Loc listLocation(const QString& root, const QString& folder)
{
    ST_Loc location(QStringLiteral("Signatures"), folder + QStringLiteral("/Signs/Signatures.xml"));
    // mid(1) drops the first character of the path below the root, so the recorded path starts one
    // character later.
    location.relativePath = PackagePath::rootRelative(root, location.absolutePath).mid(1);
    return location;
}
}

DocSealBlock::DocSealBlock(QWidget* parent)
    : QLabel(parent)
{
    setMinimumSize(5, 5);
    setFrameStyle(0);
    // A label takes no focus by default, and the focus handlers below depend on getting it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setScaledContents(false);
    initMenu();
}

DocSealBlock::~DocSealBlock()
{
    // The menu is created without a parent, so it has to be deleted here. The actions are children
    // of the block and go with it.
    delete sealData;
    delete menu;
}

void DocSealBlock::initMenu()
{
    menu = new QMenu(tr("DocSealBlock"));
    propertiesAction = new QAction(QStringLiteral("属性"), this);
    verifyAction = new QAction(QStringLiteral("验证"), this);
    // The toggle action is left out of the menu; callers reach it through getToggleAction.
    toggleAction = new QAction(kShowText, this);
    menu->addAction(verifyAction);
    menu->addAction(propertiesAction);
    connect(propertiesAction, &QAction::triggered, this, &DocSealBlock::customSealSignDialog);
    connect(verifyAction, &QAction::triggered, this, &DocSealBlock::onVerifySeal);
    connect(toggleAction, &QAction::triggered, this, &DocSealBlock::hideSealImg);
}

QMenu* DocSealBlock::getMenu()
{
    // Clearing a menu deletes only the actions the menu itself owns. These belong to the block, so
    // they survive and can be added again.
    menu->clear();
    menu->setTitle(getType());
    menu->addAction(verifyAction);
    menu->addAction(propertiesAction);
    return menu;
}

QString DocSealBlock::getType() const
{
    return tr("DocSealBlock");
}

void DocSealBlock::setBlock(DocBlock* _block)
{
    block = _block;
}

DocBlock* DocSealBlock::getBlock() const
{
    return block;
}

DocPassage* DocSealBlock::getPassage() const
{
    return block ? block->getPassage() : nullptr;
}

DocPage* DocSealBlock::getPage() const
{
    return block ? block->getPage() : nullptr;
}

DocLayer* DocSealBlock::getLayer() const
{
    return block ? block->getLayer() : nullptr;
}

// Replacing the record deletes the old one, so pointers taken earlier from getCT_SealData become
// stale. Passing the record already held must do nothing, or it would be deleted and then kept.
void DocSealBlock::setCT_SealData(CT_SealData* pct_sealdata)
{
    if (!pct_sealdata || pct_sealdata == sealData)
        return;
    delete sealData;
    sealData = pct_sealdata;
}

CT_SealData* DocSealBlock::getCT_SealData() const
{
    return sealData;
}

void DocSealBlock::setCTSignedInfo(CT_SignedInfo* pct_SignedInfo)
{
    if (pct_SignedInfo)
        signedInfo = pct_SignedInfo;
}

CT_SignedInfo* DocSealBlock::getCTSignedInfo() const
{
    return signedInfo;
}

void DocSealBlock::setProvider(CT_Provider* provider)
{
    this->provider = provider;
}

CT_Provider* DocSealBlock::getProvider() const
{
    return provider;
}

void DocSealBlock::setCompany(QString companyName)
{
    company = companyName;
}

QString DocSealBlock::getCompany() const
{
    return company;
}

void DocSealBlock::setFileName(QString fileName)
{
    this->fileName = fileName;
}

QString DocSealBlock::getFileName() const
{
    return fileName;
}

void DocSealBlock::setImage(QString filePath)
{
    QPixmap pixmap(filePath);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "a/b/seal.png" gives
    // "seal.png".
    fileName = filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
    addSealIma(pixmap);
}

void DocSealBlock::setImage(QPixmap& pixmap)
{
    addSealIma(pixmap);
}

void DocSealBlock::addSealIma(QPixmap& pixmap)
{
    realWidth = UnitTool::pixelToMM(pixmap.width());
    realHeight = UnitTool::pixelToMM(pixmap.height());
    // A null or flat picture has no height to divide by and gets the ratio 0.
    ratio = realHeight > 0 ? realWidth / realHeight : 0;
    setPixmap(pixmap);
}

QString DocSealBlock::getImagePath() const
{
    return sealData ? sealData->picPath : QString();
}

bool DocSealBlock::saveImage(QString path)
{
    // This is the picture on show, so after a failed check the grey version is what gets saved.
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.save(path, nullptr, kQuality);
}

double DocSealBlock::getRealWidth() const
{
    return realWidth;
}

double DocSealBlock::getRealHeight() const
{
    return realHeight;
}

bool DocSealBlock::isWidthHeightRatioLocked() const
{
    return ratioLocked;
}

void DocSealBlock::setWidthHeightRatioLocked(bool flag)
{
    ratioLocked = flag;
}

double DocSealBlock::getWidthHeightRatio() const
{
    return ratioLocked ? ratio : -1;
}

QAction* DocSealBlock::getToggleAction() const
{
    return toggleAction;
}

void DocSealBlock::imagePropertiesChanged(double new_width, double new_height, double new_x, double new_y,
                                          bool ratio_locked)
{
    // Without a block only the lock and the ratio are taken over.
    if (block) {
        block->resize(new_width, new_height);
        block->setPos(new_x, new_y);
    }
    ratioLocked = ratio_locked;
    // The ratio follows the requested size even when it is unlocked: 40 x 20 gives 2. A zero
    // height, or a quotient that is infinite or not a number, leaves the old ratio in place.
    if (new_height > 0 && std::isfinite(new_width / new_height))
        ratio = new_width / new_height;
}

// Maps the method name to the selector that SealDo::DigestFile takes. The match is exact,
// including case, and every other name, the empty one too, gives 4.
int DocSealBlock::GetHashAlgorithm(QString name)
{
    if (name == QLatin1String("SM3"))
        return 0;
    if (name == QLatin1String("MD5"))
        return 1;
    if (name == QLatin1String("SHA-1") || name == QLatin1String("SHA1"))
        return 2;
    if (name == QLatin1String("SHA256"))
        return 3;
    return 4;
}

// The result is true for failure, and the first bad entry ends the loop. A missing record, signed
// information or reference list counts as failure, as does a null entry.
bool DocSealBlock::VerifySeal(CT_SealData* record)
{
    const References* references = record && record->signedInfo ? record->signedInfo->References : nullptr;
    if (!references || !references->ReferenceList)
        return true;
    const int selector = GetHashAlgorithm(references->CheckMethod);
    for (const CT_Reference* reference : *references->ReferenceList) {
        if (!reference)
            return true;
        const QString path = reference->FileRef.absolutePath;
        const QByteArray digest = SealDo::DigestFile(path, selector);
        qDebug() << "DigestFile = " << digest;
        // The signature list is written again when a seal is added, so its digest is logged but
        // not compared.
        if (isSignatureList(path))
            continue;
        // The comparison is on text and exact, including case, so DigestFile must deliver the same
        // notation that CheckValue holds.
        if (QString::fromLatin1(digest.constData()) != reference->CheckValue)
            return true;
    }
    return false;
}

void DocSealBlock::setSignedValuePath(QString path)
{
    signedValuePath = path;
}

// The order matters: the signing time goes in first and the value file is read next, because the
// certificate check takes its certificates and time from the record. `record` must not be null.
void DocSealBlock::readSignedValue(const QString& valuePath, CT_SealData* record)
{
    if (record->signedInfo)
        record->signedAt = SealChecks::timeOf(record->signedInfo->SignatureDateTime.toLatin1());
    SealDo::GetSignDataWFilePath(valuePath, record);
    record->certStatus = SealDo::VerifySignerCertificate(QString::fromLatin1(record->signCert.constData()),
                                                         record->issuerCerts, record->signedAt);
}

bool DocSealBlock::sealFails()
{
    if (!sealData)
        return true;
    if (!signedValuePath.isEmpty()) {
        // The value file is read into a temporary record, so the block's own record keeps its
        // fields and picture path; only the certificate status is copied back.
        CT_SealData probe(QString(), 0, 0, QString(), QString(), QString(), QString(), QByteArray(), QByteArray(),
                          QString(), 0, 0, QString(), QString(), QByteArray());
        probe.setSignedInfo(sealData->signedInfo);
        readSignedValue(signedValuePath, &probe);
        // The picture file named by the temporary record serves nothing after the check.
        if (!probe.picPath.isEmpty())
            QFile::remove(probe.picPath);
        sealData->certStatus = probe.certStatus;
    }
    // Status 0 is the one value that passes. Without a signature value path, the status already in
    // the record decides.
    return VerifySeal(sealData) || sealData->certStatus != 0;
}

void DocSealBlock::onVerifySeal()
{
    const bool failed = sealFails();
    QMessageBox::information(nullptr, QStringLiteral("提示"),
                             failed ? QStringLiteral("签章验证失败！") : QStringLiteral("签章验证成功！"),
                             QMessageBox::Ok);
    // The grey picture is set directly and not through addSealIma, so the measured size and ratio
    // stay. Without a record the check fails too, but there is no picture to turn grey.
    if (failed && sealData)
        setPixmap(ChangeGray(sealData->picPath));
}

void DocSealBlock::customSealSignDialog()
{
    if (!sealData)
        return;
    // docChanged holds the digest result alone, while the message that follows also counts the
    // signer, so the files are digested twice.
    sealData->docChanged = VerifySeal(sealData);
    onVerifySeal();
}

QPixmap DocSealBlock::ChangeGray(QString path)
{
    QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            // The weights add up to 32 and the shift by 5 divides by 32, so white stays 255; pure
            // red gives 2805 >> 5 = 87. An unreadable file gives an image of size 0, the loops do
            // not run and the pixmap is null.
            const int grey = (11 * qRed(pixel) + 16 * qGreen(pixel) + 5 * qBlue(pixel)) >> 5;
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel)));
        }
    }
    return QPixmap::fromImage(image);
}

void DocSealBlock::hideSealImg(bool)
{
    if (toggleAction->text() == kShowText) {
        // An empty path loads a null pixmap, which also empties the file name. The other branch
        // loads the picture again from the record's path.
        setImage(QString());
        toggleAction->setText(kHideText);
    } else {
        setImage(getImagePath());
        toggleAction->setText(kShowText);
    }
}

bool DocSealBlock::Signseal(DocPassage* passage, QPointF point, int pageNo)
{
    const QString root = PackagePath::findRoot(passage->getCurrTempPath());
    // The working folder must itself be the package root; a root found anywhere else is refused
    // before anything is written.
    if (root.isEmpty() || root != PackagePath::cleaned(passage->getCurrTempPath())) {
        qWarning() << "No package in the working folder" << passage->getCurrTempPath();
        return false;
    }
    const bool held = passage->getSignatures() != nullptr;
    try {
        Doc_OFDConvertor convertor;
        Signatures* model = convertor.Sign_into_ofd(passage);
        // Only a newly made list is owned here, so it is freed on a refusal or an exception. A
        // list the passage already held stays the passage's.
        std::unique_ptr<Signatures> made(held ? nullptr : model);
        QString folder = root;
        // `pageNo` is one-based and the converter gets it less one, so page 1 is passed as 0.
        // `folder` starts as the root and is used again below to locate the list.
        if (!convertor.writeSealEntry(model, held, folder, pageNo - 1, point))
            return false;
        // The passage is changed only after the entry was written, so a failed write leaves its
        // list alone.
        passage->setSignatureInfo(listLocation(root, folder));
        if (made)
            passage->keepSignatures(made.release());
        return true;
    } catch (const Exception& e) {
        qWarning().noquote() << "Seal refused:" << e.getMessage();
    } catch (const std::exception& e) {
        qWarning() << "Seal refused:" << e.what();
    }
    return false;
}

void DocSealBlock::focusInEvent(QFocusEvent* event)
{
    emit signals_currrentSealBlock(this);
    if (block)
        block->setShowBoundaryBox(true);
    setLineWidth(kFocusLineWidth);
    QLabel::focusInEvent(event);
}

void DocSealBlock::focusOutEvent(QFocusEvent* event)
{
    if (block)
        block->setShowBoundaryBox(false);
    QLabel::focusOutEvent(event);
}
