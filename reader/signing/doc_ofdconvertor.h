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
class DocDataDelegate;
class References;
class Signatures;

// Builds the signed information of a new seal's signature list entry. The parts it builds are its
// own until the signed information takes them, so a refused value frees what was made so far.
// Illegal values throw InvalidValueException.
class Doc_OFDConvertor : public QObject
{
    Q_OBJECT

public:
    explicit Doc_OFDConvertor(QObject *parent = nullptr);
    ~Doc_OFDConvertor() override;

    void setDocDelegate(DocDataDelegate *delegate);
    // The entry being built; not owned until updataSignatures appends it to a model.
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

private:
    QFileInfoList listFolder(const QString &folder, const QString &root);

    CT_Signature *ctSignature = nullptr;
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
