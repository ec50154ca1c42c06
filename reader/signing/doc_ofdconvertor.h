#ifndef DOC_OFDCONVERTOR_H
#define DOC_OFDCONVERTOR_H

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>

class CT_Provider;
class CT_Seal;
class CT_Signature;
class CT_SignedInfo;
class CT_StampAnnot;
class CT_SealData;
class DocDataDelegate;
class DocPassage;
class References;
class SealDo;
class Signatures;

// Builds the signed information of a new seal's signature list entry. The parts it builds are its
// own until the signed information takes them, so a refused value frees what was made so far.
// Illegal values throw InvalidValueException.
// The members that read an edited document (DocPassage) are compiled into the editor's library.
class Doc_OFDConvertor : public QObject
{
    Q_OBJECT

public:
    explicit Doc_OFDConvertor(QObject *parent = nullptr);
    ~Doc_OFDConvertor() override;

    // The last entry's ID + 1; a list without entries starts at 2, as its file entry is written as 1.
    // An ID past the 32-bit range throws InvalidValueException.
    static int nextEntryId(const Signatures &model);

    void setDocDelegate(DocDataDelegate *delegate);
    // The entry being built, taken over; the model takes it when updataSignatures appends it.
    void setCtSign(CT_Signature *entry);
    void setCTProvider(const QString &version, const QString &company, const QString &providerName);
    // `point` is the click in page pixels; the seal square of 160 pixels is centred on it.
    void setCT_StampAnnot(int id, QPointF point, int page);
    void setSEAL(const QString &sealPath);
    // Every file below the folder, hidden ones included, in a pre-order walk; links are not followed
    // and nothing whose real path leaves the folder is listed. Also appended to the file list.
    QFileInfoList GetFileList(const QString &folder);
    // References over every file of the delegate's package except the new entry's own folder.
    void setReferences(const QString &checkMethod);
    void updataSignaturedData(CT_SignedInfo *info);
    // Builds the entry's signature with its signed information and appends the entry to the model.
    void updataSignatures(Signatures *model, const QString &signPath);
    void SignALLXML(Signatures *model, const QString &signPath);

    // Writes the prepared entry into the unpacked package and appends it to `model`: the list file
    // (or, for a document that had no list, "OFD.xml" and a new list), the stamp annotation on the
    // zero-based `page`, and the entry's own "Sign_n/Signature.xml". `folder` starts at the working
    // folder and ends as the folder whose "Signs" holds the list. False when a file could not be
    // written; the caller puts the package back.
    bool writeSealEntry(Signatures *model, bool held, QString &folder, int page, const QPointF &point);
    // Signs the model's last entry into its own folder ("Seal.esl", "SignedValue.dat") and fills the
    // record, whose signer is then judged as the reader's loader judges it; the seal engine's result.
    static long signLastEntry(SealDo &seal, const Signatures &model, CT_SealData &record);

    // The edited document's side: prepares the new entry of `passage`'s list, or of a new empty
    // list when it has none, and answers that list (the caller owns a new one).
    Signatures *Sign_into_ofd(DocPassage *passage);
    void updataSignatures(bool useDocumentList);
    void updataCtSignature();
    CT_Provider *getCTProvider() const;

private:
    QFileInfoList listFolder(const QString &folder, const QString &root);
    // The folder of the package named by the delegate, else by the edited document.
    QString packageFolder() const;

    std::unique_ptr<CT_Signature> ctSignature;
    DocPassage *passage = nullptr;   // the edited document being signed; not owned
    Signatures *signatures = nullptr; // its list, or the new one; not owned
    QString passageFolder;            // the edited document's unpacked package
    std::unique_ptr<CT_Provider> provider;
    std::unique_ptr<References> references;
    std::unique_ptr<CT_StampAnnot> stampAnnot;
    std::unique_ptr<CT_Seal> seal;
    QList<QFileInfo> fileList;
    DocDataDelegate *docDelegate = nullptr;
    QString entryFolder; // cleaned folder of the new entry's own files; they are not referenced

    Q_DISABLE_COPY(Doc_OFDConvertor)
};

#endif
