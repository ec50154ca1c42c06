/*
 * Reads, builds and signs seal files and fills display records from them. Reading takes file bytes
 * through SealCodec to a decoded structure held by a smart pointer, then copies fields and picture
 * into the caller's record. Building fills sesSeal with the setters and encodes it. Signing moves
 * a decoded seal into sesSignature, signs the encoded inner part, then writes the whole.
 * InitSealParams must come before building or signing, since both members start as null; signing
 * also needs the paths and the PIN.
 */
#include "SealDo.h"

#include "CT_SealData.h"
#include "CertDetailInfo.h"
#include "FileDigests.h"
#include "NorbexPKI.h"
#include "SealCertificates.h"
#include "SealChecks.h"
#include "SealCodec.h"
#include "SealFields.h"
#include "SealPicture.h"
#include "SecretText.h"
#include "SignedValueCheck.h"
#include "SignerFile.h"
#include "TBuffer.h"
#include "UnitTool.h"
#include "WorkRoot.h"

#include "SESSignature.h"
#include "SESeal.h"
#include "SealLog.h"
#include "constraints.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSize>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// Returned in place of a Base64 digest on failure; it is not empty, so an emptiness test does not
// detect it.
const char kDigestError[] = "DigestFile err";
const unsigned int kDigestCapacity = 64;
const unsigned int kSignatureCapacity = 2048;
const unsigned int kSm3 = 0;
const long kSignedValueVersion = 1;
const int kSigningPictureSide = 160;
const size_t kConstraintTextSize = 128;

// The structures are nested and allocated by the asn1c runtime, so the smart pointers need its
// release function instead of delete.
struct SealFree
{
    void operator()(SESeal *seal) const { SealCodec::freeSeal(seal); }
};
struct SignatureFree
{
    void operator()(SESSignature *signature) const { SealCodec::freeSignature(signature); }
};
using SealPtr = std::unique_ptr<SESeal, SealFree>;
using SignaturePtr = std::unique_ptr<SESSignature, SignatureFree>;

QString besideFile(const QString &path, const char *name)
{
    // For /a/b/SignedValue.dat and Seal.esl this gives /a/b/Seal.esl.
    return QFileInfo(path).path() + QLatin1Char('/') + QLatin1String(name);
}

bool readFile(const QString &path, TCommon::TBuffer *content)
{
    unsigned char *bytes = nullptr;
    unsigned long length = 0;
    if (!SealDo::File2Buff(QFile::encodeName(path).constData(), &bytes, &length))
        return false;
    // No free follows, because the block from File2Buff is handed over to the buffer.
    content->Attach(bytes, length);
    return true;
}

bool readSealFile(const QString &path, TCommon::TBuffer *content)
{
    if (readFile(path, content))
        return true;
    qCWarning(lcSeal) << "Cannot read the seal file" << path;
    return false;
}

bool saveBytes(const QString &path, const TCommon::TBuffer &bytes)
{
    return SealDo::Save2File(QFile::encodeName(path).constData(), bytes.GetData(), bytes.GetLength());
}

int wholeNumber(long value)
{
    // Clamps instead of cutting off bits: where long has 64 bits, 3000000000 becomes 2147483647.
    return int(qBound(long(INT_MIN), value, long(INT_MAX)));
}

QString localText(const UTCTime_t &time)
{
    int64_t seconds = 0;
    if (!SealCodec::utcTimeToSeconds(time, &seconds))
        seconds = -1; // shown as one second before 1970
    return unixTime2Str(time_t(seconds));
}

void setPictureSize(const SESeal *seal, CT_SealData *record)
{
    record->picWidth = wholeNumber(SealFields::integer(seal->esealInfo.picture.width));
    record->picHeight = wholeNumber(SealFields::integer(seal->esealInfo.picture.height));
}

void fillSealFields(const SESeal *seal, CT_SealData *record)
{
    // The whole name, zero bytes included; the maker up to its first zero.
    const QByteArray name = SealFields::bytes(seal->esealInfo.property.name);
    record->sealName = QString::fromUtf8(name.constData(), name.size());
    record->sealMaker = QString::fromUtf8(SealFields::text(seal->esealInfo.header.vid));
    SealDo::setSealTime(seal, record);
    SealDo::setCerts(seal, record);
}

QByteArray pictureData(const SESeal *seal)
{
    return SealFields::bytes(seal->esealInfo.picture.data);
}

void writeSigningPicture(const SESeal *seal, const QString &path)
{
    SealPicture::write(path, pictureData(seal), QSize(kSigningPictureSide, kSigningPictureSide));
}

// count goes in as the buffer's capacity and comes out as the picture's length, so a null buffer
// asks for the size.
void copyPicture(const QByteArray &picture, unsigned char *buffer, long *count)
{
    if (!count)
        return;
    const long length = picture.size();
    // Strictly greater, to leave room for a zero after the data: a picture of 1000 bytes is copied
    // at a capacity of 1001, while at 1000 only the length is reported.
    if (buffer && *count > length) {
        memset(buffer, 0, size_t(length) + 1);
        memcpy(buffer, picture.constData(), size_t(length));
    }
    *count = length;
}

void pictureOfSeal(const unsigned char *data, unsigned long length, unsigned char *buffer, long *count)
{
    SESeal *decoded = nullptr;
    // When decoding fails, count keeps its incoming value.
    if (!SealDo::DecodeSealData(data, length, &decoded))
        return;
    const SealPtr seal(decoded);
    copyPicture(pictureData(seal.get()), buffer, count);
}

// An empty text gives a null member, which fails the constraint check.
void setUtcDate(UTCTime_t &member, const QString &localDate)
{
    // The local date goes through time_t to UTC text; a year outside 1960 to 2059 also ends in the
    // null member.
    if (!SealCodec::setUtcTime(member, int64_t(StringToDatetime(localDate))))
        OCTET_STRING_fromBuf(&member, nullptr, 0);
}

void showPinRefused()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("错误提示"), QStringLiteral("证书PIN码错误！"),
                    QMessageBox::Ok);
    // Blocks until the user closes the box, and like other widgets belongs on the GUI thread.
    box.exec();
}

} // namespace

SealDo::SealDo()
    : sesSeal(nullptr), sesSignature(nullptr)
{
}

SealDo::~SealDo()
{
    // Releases whatever a build or signing left in the members; the PIN is then overwritten, not
    // just dropped.
    UnInitSealParams();
    SecretText::wipe(pin);
}

// On success the caller owns the seal and releases it with SealCodec::freeSeal. On failure the
// output becomes null.
bool SealDo::DecodeSealData(const unsigned char *data, unsigned long length, SESeal **seal)
{
    if (!seal)
        return false;
    *seal = SealCodec::decodeSeal(data, length);
    return *seal != nullptr;
}

bool SealDo::DecodeSignData(const unsigned char *data, unsigned long length, SESSignature **signature)
{
    if (!signature)
        return false;
    *signature = SealCodec::decodeSignature(data, length);
    return *signature != nullptr;
}

// Answers -2 for an unreadable file, -1 for bytes that are no signature, -3 when the signature
// does not verify and 0 otherwise. Even 0 leaves a judgement to read: record->problem holds the
// seal's own fault, if there is one.
long SealDo::GetSignDataWFilePath(const QString &path, CT_SealData *record)
{
    TCommon::TBuffer file;
    if (!readFile(path, &file))
        return -2;
    SESSignature *decoded = nullptr;
    if (!DecodeSignData(file.GetData(), file.GetLength(), &decoded))
        return -1;
    const SignaturePtr value(decoded);
    const bool verified = SignedValueCheck::verified(*value, besideFile(path, "Signature.xml"));
    SESeal *seal = &value->toSign.eseal;
    // Filled before the verdict is acted on, so that a signature answering -3 can still be
    // displayed.
    fillSealFields(seal, record);
    setImgInfo(seal, record);
    const QByteArray signer = SignedValueCheck::certificateBytes(value->toSign.cert);
    // Only a time that could be read replaces what the caller put into signedAt.
    if (const qint64 stated = SealChecks::timeOf(SealFields::bytes(value->toSign.timeInfo)))
        record->signedAt = stated;
    // In PEM, a form that VerifySignerCertificate accepts as the issuers at hand.
    record->issuerCerts = SealChecks::carriedCerts(*seal) + SealChecks::pemOf(signer);
    if (!verified)
        return -3;
    setSignCert(value.get(), record);
    // Without a signing time the seal is judged as of now.
    const qint64 signedAt = record->signedAt ? record->signedAt : QDateTime::currentSecsSinceEpoch();
    record->problem = SealChecks::problem(*seal, signer, signedAt);
    return 0;
}

// The picture goes to record->picPath, which the caller must have set. Bytes that do not decode
// also give 0 and leave the record as it was.
long SealDo::GetSealFilePath(const QString &path, CT_SealData *record)
{
    TCommon::TBuffer file;
    if (!readSealFile(path, &file))
        return -2;
    SESeal *decoded = nullptr;
    if (!DecodeSealData(file.GetData(), file.GetLength(), &decoded))
        return 0;
    const SealPtr seal(decoded);
    setPictureSize(seal.get(), record);
    writeSigningPicture(seal.get(), record->picPath);
    return 0;
}

void SealDo::setImgInfo(const SESeal *seal, CT_SealData *record)
{
    setPictureSize(seal, record);
    // Each call gets a new picture file and overwrites the path kept in the record.
    record->picPath = CreateTempPath();
    const SESESPictrueInfo &picture = seal->esealInfo.picture;
    // The record keeps the seal's own numbers, while the written picture uses their conversion to
    // pixels.
    const QSize size(SealPicture::pixels(SealFields::integer(picture.width)),
                     SealPicture::pixels(SealFields::integer(picture.height)));
    SealPicture::write(record->picPath, pictureData(seal), size);
}

void SealDo::setSealTime(const SESeal *seal, CT_SealData *record)
{
    const SESESPropertyInfo &property = seal->esealInfo.property;
    record->makeDate = localText(property.createDate);
    record->validFrom = localText(property.validStart);
    record->validTo = localText(property.validEnd);
}

void SealDo::setCerts(const SESeal *seal, CT_SealData *record)
{
    const QByteArray cert = SealFields::bytes(seal->signInfo.cert);
    // An empty certificate leaves the record's earlier text in place.
    if (!cert.isEmpty())
        record->sealCert = SealFields::toBase64(cert);
}

void SealDo::setSignCert(const SESSignature *signature, CT_SealData *record)
{
    // Taken from the signed part, so this is the signer's certificate, not the maker's in the
    // seal.
    const QByteArray cert = SealFields::bytes(signature->toSign.cert);
    if (!cert.isEmpty())
        record->signCert = SealFields::toBase64(cert);
}

// The answer is 0 in every case. If the file cannot be read or decoded, count is unchanged, so a
// value set beforehand shows the difference.
long SealDo::GetGMSealImgData(const QString &path, unsigned char *buffer, long *count)
{
    TCommon::TBuffer file;
    if (readFile(path, &file))
        pictureOfSeal(file.GetData(), file.GetLength(), buffer, count);
    return 0;
}

QByteArray SealDo::DigestFile(const QString &path, int selector)
{
    // A live cache on this thread answers first and comes back to DigestFileNow for new or changed
    // files.
    FileDigests *digests = FileDigests::current();
    return digests ? digests->digest(path, selector) : DigestFileNow(path, selector);
}

QByteArray SealDo::DigestFileNow(const QString &path, int selector)
{
    if (path.isEmpty())
        return kDigestError;
    QFile file(path);
    // The content is held in memory as one block, and its size has to fit an int.
    if (!file.open(QIODevice::ReadOnly) || file.size() > INT_MAX)
        return kDigestError;
    // Exactly the file's size: a device that never ends is not read forever.
    const QByteArray content = file.read(file.size());
    // A file that shrank or grew during the read is refused, since its digest would match neither
    // state.
    if (content.size() != file.size())
        return kDigestError;
    unsigned char digest[kDigestCapacity];
    // Goes in as the capacity and comes out as the number of digest bytes.
    unsigned int length = kDigestCapacity;
    if (Digest(reinterpret_cast<const unsigned char *>(content.constData()), unsigned(content.size()),
               unsigned(selector), digest, &length)
        != 0)
        return kDigestError;
    return SealFields::toBase64(QByteArray(reinterpret_cast<const char *>(digest), int(length)));
}

// On success the caller owns the block and releases it with free. On failure both outputs stay
// untouched.
bool SealDo::File2Buff(const char *path, unsigned char **buffer, unsigned long *length)
{
    FILE *file = path && buffer && length ? fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    // Only a regular file has a size to trust: a folder or a device reports anything.
    struct stat status;
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    const size_t size = regular ? size_t(status.st_size) : 0;
    // The extra byte puts a zero behind the content and keeps an empty file from asking calloc for
    // 0 bytes, which may answer null. An empty file thus succeeds with length 0.
    unsigned char *bytes = regular ? static_cast<unsigned char *>(calloc(size + 1, 1)) : nullptr;
    const bool read = bytes && fread(bytes, 1, size, file) == size;
    fclose(file);
    if (!read) {
        free(bytes);
        return false;
    }
    *buffer = bytes;
    *length = static_cast<unsigned long>(size);
    return true;
}

bool SealDo::Save2File(const char *path, const unsigned char *data, unsigned long length)
{
    // Null data is accepted with length 0 and makes an empty file.
    if (!path || (!data && length > 0))
        return false;
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    const bool written = length == 0 || fwrite(data, 1, length, file) == length;
    // Buffered bytes may reach the disk only at closing, so a full disk can first show here.
    if (fclose(file) == 0 && written)
        return true;
    // The file was truncated on opening; a partial one would pass for a complete one.
    remove(path);
    return false;
}

QString SealDo::CreateTempPath()
{
    return WorkRoot::createFile(QStringLiteral("Pic"), QStringLiteral("seal-"), QStringLiteral(".png"));
}

void SealDo::IsCheckDir(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    const bool made = QDir().mkpath(path);
    qCDebug(lcSeal).noquote() << QStringLiteral("新建目录是否成功") + QLatin1String(made ? " true" : " false");
}

void SealDo::ChangGray(QImage &picture)
{
    SealPicture::gray(picture);
}

int SealDo::mmToPixel(double mm)
{
    return UnitTool::mmToPixel(mm);
}

// Existing structures are kept with their content; for a clean start call UnInitSealParams first.
// They are zeroed because the setters and the encoder read null members as absent.
void SealDo::InitSealParams()
{
    if (!sesSeal)
        sesSeal = static_cast<SESeal *>(calloc(1, sizeof(SESeal)));
    if (!sesSignature)
        sesSignature = static_cast<SESSignature *>(calloc(1, sizeof(SESSignature)));
}

void SealDo::UnInitSealParams()
{
    SealCodec::freeSeal(sesSeal);
    SealCodec::freeSignature(sesSignature);
    // Null pointers make the setters refuse and let this run again, for example from the
    // destructor.
    sesSeal = nullptr;
    sesSignature = nullptr;
}

void SealDo::setSealPathFile(const QString &path)
{
    sealPathFile = path;
}

void SealDo::setSignCertPathFile(const QString &path)
{
    signCertPathFile = path;
}

void SealDo::setPin(const QString &pin)
{
    // The old text is wiped first; the assignment alone would leave it in released memory.
    SecretText::wipe(this->pin);
    // A copy of its own, so that wiping it never touches (or misses) storage shared with the caller.
    this->pin = QString(pin.constData(), pin.size());
}

// Tests a PIN without storing it; signing uses the one given to setPin.
long SealDo::Logon(const QString &pin)
{
    const SignerFile signer(signCertPathFile);
    // A readable file that is not PKCS#12 is accepted without trying the PIN.
    if (signer.isReadable() && !signer.isPkcs12())
        return 0;
    const SecretText secret(pin);
    QByteArray certs;
    // Opening the container is the test: 0 means that the PIN fits.
    if (signer.pkcs12Certificates(secret, &certs) == 0)
        return 0;
    showPinRefused();
    return -5;
}

// An empty text means that no objection was found, which includes a certificate or seal that could
// not be read. SignDatas meets those cases with its own codes.
QString SealDo::SigningRefusal() const
{
    const SignerFile signer(signCertPathFile);
    const SecretText secret(pin);
    int code = 0;
    const QByteArray cert = signer.signerCertificate(secret, &code);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The signer's certificate is judged before the seal, so its text wins when both are out of
    // date.
    if (!cert.isEmpty() && !SealChecks::certificateCovers(cert, now))
        return SealChecks::signerOutsideValidityText();
    TCommon::TBuffer file;
    SESeal *decoded = nullptr;
    if (cert.isEmpty() || !readFile(sealPathFile, &file) || !DecodeSealData(file.GetData(), file.GetLength(), &decoded))
        return QString();
    const SealPtr seal(decoded);
    return SealChecks::signingProblem(*seal, cert, now);
}

long SealDo::SignDatas(const QString &path, CT_SealData *record)
{
    return GetSealDataWFilePath(path, record);
}

long SealDo::GetSealDataWFilePath(const QString &path, CT_SealData *record)
{
    record->picPath = CreateTempPath();
    const QString sealCopy = besideFile(path, "Seal.esl");
    // QFile::copy does not overwrite: if Seal.esl already exists, copied is false and signing uses
    // the existing file. The flag also keeps that file from being removed after a failure.
    const bool copied = QFile::copy(sealPathFile, sealCopy);
    const long result = signCopiedSeal(path, sealCopy, record);
    if (result != 0 && copied)
        QFile::remove(sealCopy);
    return result;
}

long SealDo::signCopiedSeal(const QString &path, const QString &sealCopy, CT_SealData *record)
{
    TCommon::TBuffer file;
    if (!readSealFile(sealCopy, &file))
        return -2;
    SESeal *seal = nullptr;
    if (!DecodeSealData(file.GetData(), file.GetLength(), &seal))
        return -1;
    // Everything needed from the seal is taken before EncodederSignatureData, which takes it over
    // and empties it even when signing fails.
    fillSealFields(seal, record);
    setPictureSize(seal, record);
    writeSigningPicture(seal, record->picPath);
    const long result = EncodederSignatureData(path, seal);
    // The certificate was placed in sesSignature by setTBSSign during the call above.
    if (result == 0)
        setSignCert(sesSignature, record);
    return result;
}

long SealDo::EncodederSignatureData(const QString &path, SESeal *seal)
{
    // Takes ownership at once, so the early return releases the seal too.
    SealPtr owned(seal);
    if (!sesSignature || !seal)
        return 3;
    // The record's members move into the signed part; only the empty shell is released.
    SESeal &target = sesSignature->toSign.eseal;
    // Releases the seal of an earlier signing. The target is embedded in sesSignature, so its own
    // memory must stay.
    ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_SESeal, &target);
    target = *owned;
    free(owned.release());

    // Signature.xml must already lie beside the output: without its digest dataHash is empty and
    // nothing is signed.
    if (setTBSSign(kSignedValueVersion, path, QStringLiteral("SignedValue.dat")) == -3
        || sesSignature->toSign.dataHash.size == 0)
        return -2;
    if (const long signedResult = EncodederTBSignData())
        return signedResult;
    // The whole is encoded after signing because it contains the signature value.
    TCommon::TBuffer der;
    if (SealCodec::encode(asn_DEF_SESSignature, sesSignature, der) <= 0)
        return 1;
    return saveBytes(path, der) ? 0 : -2;
}

long SealDo::setTBSSign(long version, const QString &path, const QString &propertyInfo)
{
    if (!sesSignature)
        return 3;
    const SignerFile signer(signCertPathFile);
    const SecretText secret(pin);
    int certResult = 0;
    // Read before the structure is touched, so an unreadable signer file leaves the old fields in
    // place. Other certificate codes are returned at the end, with the fields filled.
    const QByteArray cert = signer.signerCertificate(secret, &certResult);
    if (!signer.isReadable())
        return -3;

    TBSSign &toSign = sesSignature->toSign;
    SealFields::setSm2WithSm3(toSign.signatureAlgorithm);
    SealFields::setInteger(toSign.version, version);
    // Local time in the first form that SealChecks::timeOf tries, so a reader in the same time
    // zone gets the same moment.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd:hh:mm:ss"));
    SealFields::setBits(toSign.timeInfo, now.toLatin1());
    QByteArray digest;
    // dataHash holds raw digest bytes, so the Base64 is undone. A text that is refused leaves it
    // empty, which EncodederSignatureData rejects.
    if (!SealFields::fromBase64(DigestFile(besideFile(path, "Signature.xml"), int(kSm3)), &digest))
        digest.clear();
    SealFields::setBits(toSign.dataHash, digest);
    SealFields::setText(toSign.propertyInfo, propertyInfo.toUtf8());
    SealFields::setBytes(toSign.cert, cert);
    return certResult;
}

long SealDo::EncodederTBSignData()
{
    if (!sesSignature)
        return 3;
    TCommon::TBuffer der;
    // These are the bytes that get signed. Changing toSign between here and the final encoding
    // would break the signature.
    if (SealCodec::encode(asn_DEF_TBSSign, &sesSignature->toSign, der) <= 0)
        return 1;
    // A missing PIN ends here with -4, before the PKI is called.
    if (pin.isEmpty())
        return -4;
    const SecretText secret(pin);
    unsigned char signature[kSignatureCapacity];
    unsigned int length = kSignatureCapacity;
    const int result = Sign(der.GetData(), int(der.GetLength()), QFile::encodeName(signCertPathFile).constData(), 0,
                            secret.constData(), kSm3, signature, &length);
    if (result != 0)
        return result;
    const QByteArray bytes(reinterpret_cast<const char *>(signature), int(length));
    // The signature is stored as Base64 text inside the bit string, not as raw bytes.
    SealFields::setBits(sesSignature->signature, SealFields::toBase64(bytes));
    return 0;
}

long SealDo::setHeaderParam(const QString &id, long version, const QString &vid)
{
    // Arguments are checked before anything is written, so a refusal with 2 leaves the header as
    // it was.
    if (id.isEmpty() || vid.isEmpty() || !sesSeal)
        return 2;
    SESHeader &header = sesSeal->esealInfo.header;
    SealFields::setText(header.id, id.toUtf8());
    SealFields::setInteger(header.version, version);
    SealFields::setText(header.vid, vid.toUtf8());
    return 0;
}

long SealDo::setSealInfo(const QString &esID)
{
    if (esID.isEmpty() || !sesSeal)
        return 2;
    SealFields::setText(sesSeal->esealInfo.esID, esID.toUtf8());
    return 0;
}

// Dates are local texts in the form StringToDatetime reads. One that cannot be held still gives 0
// here; its null member is refused later by the constraint check in EncodederSESeal.
long SealDo::setPropertyParam(long type, const QString &name, const QString &createDate, const QString &validStart,
                              const QString &validEnd)
{
    if (name.isEmpty() || createDate.isEmpty() || validStart.isEmpty() || validEnd.isEmpty() || !sesSeal)
        return 2;
    SESESPropertyInfo &property = sesSeal->esealInfo.property;
    SealFields::setInteger(property.type, type);
    SealFields::setBytes(property.name, name.toUtf8());
    setUtcDate(property.createDate, createDate);
    setUtcDate(property.validStart, validStart);
    setUtcDate(property.validEnd, validEnd);
    return 0;
}

long SealDo::setPicParam(const QString &type, long height, long width, const QString &data)
{
    if (type.isEmpty() || data.isEmpty() || !sesSeal)
        return 2;
    SESESPictrueInfo &picture = sesSeal->esealInfo.picture;
    SealFields::setText(picture.type, type.toUtf8());
    SealFields::setInteger(picture.height, height);
    SealFields::setInteger(picture.width, width);
    QByteArray bytes;
    // A refusal here leaves the old picture bytes, but type, height and width are already
    // replaced.
    if (!SealFields::fromBase64(data.toUtf8(), &bytes))
        return 2;
    SealFields::setBytes(picture.data, bytes);
    return 0;
}

// Has no result: it stops at the first text that is not Base64 and keeps what was set before it.
void SealDo::setSignInfo(const QString &cert, const QString &signData)
{
    if (cert.isEmpty() || signData.isEmpty() || !sesSeal)
        return;
    SESSignInfo &signInfo = sesSeal->signInfo;
    SealFields::setSm2WithSm3(signInfo.signatureAlgorithm);
    QByteArray bytes;
    if (!SealFields::fromBase64(cert.toUtf8(), &bytes))
        return;
    SealFields::setBytes(signInfo.cert, bytes);
    if (SealFields::fromBase64(signData.toUtf8(), &bytes))
        SealFields::setBits(signInfo.signData, bytes);
}

// The file is written only after encoding and constraints have both passed. 2 means no seal or no
// encoding, 1 a broken constraint and -2 a failed write.
long SealDo::EncodederSESeal(const QString &path)
{
    if (!sesSeal)
        return 2;
    TCommon::TBuffer der;
    if (SealCodec::encode(asn_DEF_SESeal, sesSeal, der) <= 0)
        return 2;
    char error[kConstraintTextSize];
    size_t errorSize = sizeof error;
    if (asn_check_constraints(&asn_DEF_SESeal, sesSeal, error, &errorSize) != 0)
        return 1;
    return saveBytes(path, der) ? 0 : -2;
}

long SealDo::setSESSignatureData(const QString &text)
{
    if (text.isEmpty())
        return 2;
    if (!sesSignature)
        return 3;
    // Stored as given, without decoding, which fits the Base64 text that EncodederTBSignData puts
    // there.
    SealFields::setBits(sesSignature->signature, text.toLatin1());
    return 0;
}

// Writes sesSignature as it stands, so the signed part and the signature value must be set before.
long SealDo::EncodederSignature(const QString &path)
{
    if (!sesSignature)
        return 3;
    TCommon::TBuffer der;
    if (SealCodec::encode(asn_DEF_SESSignature, sesSignature, der) <= 0)
        return 1;
    return saveBytes(path, der) ? 0 : -2;
}

// Answers -2 only for missing input. Bytes that do not decode give 0 with count unchanged.
long SealDo::GetGMSealDataWithType(const unsigned char *data, long &length, unsigned char *buffer, long *count)
{
    if (!data || length <= 0)
        return -2;
    pictureOfSeal(data, static_cast<unsigned long>(length), buffer, count);
    return 0;
}

void SealDo::getCertInfo(const QString &certificate, long, CertDetailInfo_st &info)
{
    QByteArray cert;
    // The record must come in zero-filled, because new_mem skips values that already have a
    // pointer.
    if (SealFields::fromBase64(certificate.toUtf8(), &cert))
        SealCertificates::fill(cert, info);
}

void SealDo::getSignCertFromCertChain(const char *chain, int length, CertDetailInfo_st &info)
{
    const QVector<QByteArray> certs = SealCertificates::split(chain, length);
    // The first certificate is taken as the signer's, so the chain has to start with it.
    if (!certs.isEmpty())
        SealCertificates::fill(certs.first(), info);
}

void SealDo::getCertChainInfo(const char *chain, int length, QList<CertDetailInfo_st> &list)
{
    const QVector<QByteArray> certs = SealCertificates::split(chain, length);
    // Leaves out the last certificate: a chain of three gives two records, a chain of one gives
    // none.
    for (int i = 0; i + 1 < certs.size(); ++i) {
        CertDetailInfo_st info = {};
        SealCertificates::fill(certs.at(i), info);
        // The copy in the list shares the pointers of info, which is not released here. Each list
        // entry is to be released once with UndeleteCertDetail.
        list.append(info);
    }
}

void SealDo::UndeleteCertDetail(CertDetailInfo_st &info)
{
    CertInfoFunc(info, delete_mem);
}

int SealDo::VerifyCertsValidity(const QString &certificate, int)
{
    QByteArray cert;
    const int decoded = SealCertificates::decode(certificate, &cert);
    // The codes -2 and -1 mean that the text was empty or not Base64; other values come from the
    // chain check.
    return decoded != 0 ? decoded : SealCertificates::verifyChain(cert);
}

int SealDo::VerifySignerCertificate(const QString &certificate, const QByteArray &issuerCerts, qint64 signedAt)
{
    QByteArray cert;
    const int decoded = SealCertificates::decode(certificate, &cert);
    // The chain is judged at signedAt, so a certificate that expired later can still pass; 0 means
    // now.
    return decoded != 0 ? decoded : SealCertificates::verifyChain(cert, issuerCerts, signedAt);
}

int SealDo::VerifySignCertValidity(const QString &certificate)
{
    qCDebug(lcSeal).noquote() << QStringLiteral("Application Path:") + QCoreApplication::applicationDirPath()
            + QStringLiteral("/TrustCertList");
    QByteArray cert;
    const int decoded = SealCertificates::decode(certificate, &cert);
    // Completes the chain but does not verify it, unlike the two functions above.
    return decoded != 0 ? decoded : SealCertificates::completeChain(cert);
}

// Reads local time. A date alone gives midnight, and an empty text becomes year 0, month 0, day 0,
// which mktime turns into 30 November of the year before.
time_t StringToDatetime(const QString &text)
{
    // Fields the text lacks stay 0; bounds keep the year arithmetic from overflowing.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    sscanf(text.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    const int limit = 1000000;
    struct tm fields = {};
    // struct tm counts years from 1900 and months from 0: 2024-05 becomes 124 and 4.
    fields.tm_year = qBound(-limit, year, limit) - 1900;
    fields.tm_mon = qBound(-limit, month, limit) - 1;
    fields.tm_mday = qBound(-limit, day, limit);
    fields.tm_hour = qBound(-limit, hour, limit);
    fields.tm_min = qBound(-limit, minute, limit);
    fields.tm_sec = qBound(-limit, second, limit);
    fields.tm_isdst = 0;
    // Fields beyond their range are carried over, so month 13 becomes January of the next year.
    return mktime(&fields);
}

QString unixTime2Str(time_t seconds)
{
    struct tm fields;
    char text[100];
    // A time that cannot be broken down gives a null string.
    if (!localtime_r(&seconds, &fields) || strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields) == 0)
        return QString();
    return QString::fromLatin1(text);
}

// Applies one function to the values of a record, so that allocating and releasing visit the same
// members.
void CertInfoFunc(CertDetailInfo_st &info, void (*function)(DataVal_st &))
{
    for (DataVal_st *entry : {&info.subjectCN, &info.subjectO, &info.subjectOU, &info.issuerCN, &info.issuerO,
                              &info.issuerOU, &info.serialNumber, &info.signatureValue, &info.subject, &info.issuer,
                              &info.notBefore, &info.notAfter, &info.publicKey})
        function(*entry);
    // The used entries come first and the first size of 0 or less ends them. The size is tested
    // before the call because delete_mem resets it.
    for (DataVal_st &usage : info.extKeyUsage) {
        if (usage.size <= 0)
            break;
        function(usage);
    }
    for (DataVal_st *entry : {&info.basicConstraints, &info.subjectKeyId, &info.authorityKeyId,
                              &info.authorityInfoAccess, &info.certPolicies, &info.subjectAltName,
                              &info.crlDistPoints, &info.sha1Thumbprint, &info.sha256Thumbprint, &info.sm3Thumbprint})
        function(*entry);
}

void new_mem(DataVal_st &entry)
{
    // An existing pointer is kept, so a repeated call does not lose memory. The parentheses zero
    // the array.
    if (!entry.data && entry.size >= 1)
        entry.data = new char[size_t(entry.size)]();
}

void delete_mem(DataVal_st &entry)
{
    if (!entry.data)
        return;
    // Matches the array form of new in new_mem; memory from another allocator must not be put into
    // an entry.
    delete[] entry.data;
    // Cleared so that a second release of the same record finds nothing to do.
    entry.data = nullptr;
    entry.size = 0;
}
