#ifndef SEALDO_H
#define SEALDO_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <ctime>

class CT_SealData;
class QImage;
struct CertDetailInfo_st;
struct DataVal_st;
struct SESeal;
struct SESSignature;

// The seal engine: reads seals ("Seal.esl") and seal signature values ("SignedValue.dat"), signs an
// OFD signature folder with SM2 and SM3 from a PKCS#12 file and its PIN, and makes seals from their
// parts. One object per operation and thread; nothing is shared between objects.
//
// Results: 0 success, -2 an input file cannot be read (or an output file cannot be written), -1 a
// file's content does not decode or a text is not Base64, 2 an empty required text; the PKI codes
// pass through unchanged. Paths become bytes with QFile::encodeName.
class SealDo
{
public:
    SealDo();
    // Wipes the PIN and releases the records.
    ~SealDo();

    // Reading. A decoded record is the caller's, released with SealCodec's free functions.
    static bool DecodeSealData(const unsigned char *data, unsigned long length, SESeal **seal);
    static bool DecodeSignData(const unsigned char *data, unsigned long length, SESSignature **signature);
    // Fills the record from a "SignedValue.dat" and checks it against the "Signature.xml" beside it:
    // 0 verified, -3 filled but not verified (signCert left as it was), -1 not a signature value,
    // -2 the file cannot be read. The picture goes to a new PNG file scaled from millimetres.
    static long GetSignDataWFilePath(const QString &path, CT_SealData *record);
    // Writes the seal's picture to the record's picPath as a 160 x 160 pixel PNG and sets the picture
    // size: 0, also when the file is no seal (record unchanged); -2 the file cannot be read.
    static long GetSealFilePath(const QString &path, CT_SealData *record);
    static void setImgInfo(const SESeal *seal, CT_SealData *record);
    static void setSealTime(const SESeal *seal, CT_SealData *record);
    static void setCerts(const SESeal *seal, CT_SealData *record);
    static void setSignCert(const SESSignature *signature, CT_SealData *record);
    // Without a buffer, count receives the picture's length. With one, count holds its capacity,
    // which must be the length + 1: the picture and a zero are copied and count receives the length;
    // a smaller capacity copies nothing and also answers the length. Always 0; a file that cannot be
    // read or decoded touches neither output.
    static long GetGMSealImgData(const QString &path, unsigned char *buffer, long *count);
    // Base64 text of the file's digest (hash selectors of the PKI interface), or "DigestFile err".
    // While a FileDigests lives on the thread, an unchanged file is digested once.
    static QByteArray DigestFile(const QString &path, int selector);
    // The same, always reading the file.
    static QByteArray DigestFileNow(const QString &path, int selector);
    // The whole file in a new zero-terminated buffer from malloc, which the caller frees.
    static bool File2Buff(const char *path, unsigned char **buffer, unsigned long *length);
    // Creates or truncates the file; false when it cannot be opened or written completely.
    static bool Save2File(const char *path, const unsigned char *data, unsigned long length);
    // A new empty file for a picture, unique within the process's private working folder.
    static QString CreateTempPath();
    static void IsCheckDir(const QString &path);
    static void ChangGray(QImage &picture);
    static int mmToPixel(double mm);

    // Signing. InitSealParams and UnInitSealParams bracket the operations that use the records.
    void InitSealParams();
    void UnInitSealParams();
    void setSealPathFile(const QString &path);
    void setSignCertPathFile(const QString &path);
    void setPin(const QString &pin);
    // Checks the PIN against a PKCS#12 signer file (any name); a message box reports a refusal
    // with -5. A readable file that is no PKCS#12 is not checked: 0.
    long Logon(const QString &pin);
    // Why the seal and signer file set on this object must not sign now, for the user; empty when
    // they may: the signer's certificate must be valid now, and the seal within its validity period
    // and, when it lists certificates, bound to the signer's. Unreadable material is left to SignDatas.
    QString SigningRefusal() const;
    // Copies the seal file into the folder of path as "Seal.esl" (an existing one is kept), fills the
    // record, signs the folder's "Signature.xml" and writes the signature value to path. 0 signed;
    // -1 "Seal.esl" is no seal; -2 "Seal.esl", "Signature.xml" or the signer file cannot be read, or
    // the value cannot be written; -4 empty PIN; 1 encoding failed; 3 no records; else Sign's code
    // (5 for a wrong PIN). A failed signing leaves no "SignedValue.dat" and removes the "Seal.esl" it
    // copied.
    long SignDatas(const QString &path, CT_SealData *record);
    // SignDatas under its other name.
    long GetSealDataWFilePath(const QString &path, CT_SealData *record);
    // Takes the seal (it becomes the signed part's seal) and writes the signed value to path.
    long EncodederSignatureData(const QString &path, SESeal *seal);
    // Fills the signed part; answers the PKCS#12 reader's code, or -3 when the signer file cannot be
    // read. When "Signature.xml" beside path cannot be digested, dataHash stays empty.
    long setTBSSign(long version, const QString &path, const QString &propertyInfo);
    // Signs the signed part: 0, 1 encoding failed, -4 empty PIN, else Sign's code.
    long EncodederTBSignData();

    // Seal making: the setters fill the seal record, the encoders write a seal or a signature value.
    long setHeaderParam(const QString &id, long version, const QString &vid);
    long setSealInfo(const QString &esID);
    // Dates as local "yyyy-MM-dd hh:mm:ss".
    long setPropertyParam(long type, const QString &name, const QString &createDate, const QString &validStart,
                          const QString &validEnd);
    long setPicParam(const QString &type, long height, long width, const QString &data);
    void setSignInfo(const QString &cert, const QString &signData);
    // 0 written; 1 the seal fails its constraint check; 2 no seal record or encoding failed; -2 the
    // file cannot be written.
    long EncodederSESeal(const QString &path);
    long setSESSignatureData(const QString &text);
    // 0 written; 1 encoding failed; 3 no signature record; -2 the file cannot be written.
    long EncodederSignature(const QString &path);
    // The picture of a seal in memory, with the count rules of GetGMSealImgData; -2 without bytes.
    static long GetGMSealDataWithType(const unsigned char *data, long &length, unsigned char *buffer, long *count);

    // Certificates. Records come zero-filled from the caller (CertDetailInfo.h of the PKI library)
    // and their text buffers are released with UndeleteCertDetail.
    // Fills the record from the Base64 text of one certificate; a text that is not Base64 leaves it
    // as it was. The length is not used.
    static void getCertInfo(const QString &certificate, long length, CertDetailInfo_st &info);
    // The record of the chain's first certificate, the signer.
    static void getSignCertFromCertChain(const char *chain, int length, CertDetailInfo_st &info);
    // A record for every certificate of the chain but the last, in chain order.
    static void getCertChainInfo(const char *chain, int length, QList<CertDetailInfo_st> &list);
    // Releases every text buffer: the caller's record ends with null buffers and sizes 0.
    static void UndeleteCertDetail(CertDetailInfo_st &info);
    // Completes the issuer chain of a Base64 certificate (up to four tries, which may download
    // issuers) and verifies it up to a trusted root: 0 valid, -2 empty text, -1 not Base64, 1 no
    // self-issued end reached, 27 that end is no trusted root, else VerifyCert's code. The length
    // is not used.
    static int VerifyCertsValidity(const QString &certificate, int length = 0);
    // VerifyCertsValidity with the issuers at hand (PEM, may be empty) searched before any download,
    // and the chain judged at the signing time (seconds since 1970 UTC, 0 now): 9 and 10 say the
    // signer's certificate was not yet or no longer valid then.
    static int VerifySignerCertificate(const QString &certificate, const QByteArray &issuerCerts, qint64 signedAt);
    // Only completes the chain: -2, -1 and 1 as above, else GetCertChain's code.
    static int VerifySignCertValidity(const QString &certificate);

private:
    Q_DISABLE_COPY(SealDo)

    long signCopiedSeal(const QString &path, const QString &sealCopy, CT_SealData *record);

    SESeal *sesSeal;
    SESSignature *sesSignature;
    QString sealPathFile;
    QString signCertPathFile;
    QString pin;
};

// A local date and time "yyyy-MM-dd hh:mm:ss" (daylight saving off) as seconds since 1970.
time_t StringToDatetime(const QString &text);
// Seconds since 1970 as local time "yyyy-MM-dd hh:mm:ss"; empty when it cannot be converted.
QString unixTime2Str(time_t seconds);

// Applies the function to every text entry of the record, in field order; the extended key usages
// up to the first of size 0.
void CertInfoFunc(CertDetailInfo_st &info, void (*function)(DataVal_st &));
// A zero-filled buffer of the entry's size (when it has none and the size is at least 1).
void new_mem(DataVal_st &entry);
// Releases the entry's buffer: null and size 0.
void delete_mem(DataVal_st &entry);

#endif
