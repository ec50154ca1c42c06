#ifndef DOC_OFDCONVERTOR_H
#define DOC_OFDCONVERTOR_H

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPair>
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
class References;
class SealDo;
class Signatures;

class CT_ColorSpace;
class CT_Font;
class CT_Layer;
class DocBlock;
class DocImageBlock;
class DocLayer;
class DocPage;
class DocPassage;
class DocPathBlock;
class DocTextBlock;
class Document;
class ID_Table;
class OFD;
class Page;
class QTextBlock;
class Res;

// Builds the signed information of a new seal's signature list entry. The parts it builds are its
// own until the signed information takes them, so a refused value frees what was made so far.
// Illegal values throw InvalidValueException.
//
// Also converts an editable document into an OFD package model (the conversion half, below; built
// into the editor's library, as it works on the editor's classes, like the members that prepare an
// edited document's new entry).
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

    // ---- Conversion of an editable document into an OFD package model ----

    // A new model of the passage, which the caller owns; it shares nothing with the passage, so
    // either may be deleted first. A passage without a working folder is given a private one, where
    // the pictures of image and table blocks are saved (below "Doc_0/Res/"): the writer's source
    // folder. Throws InvalidValueException for a null version or document type and
    // WritingFileException for a picture that cannot be saved; a failed conversion leaves no model
    // and the blocks' change states as they were.
    OFD *doc_to_ofd(DocPassage *passage);
    void buildDocBody();
    void buildDocument();
    void buildPages(Document *document);
    void buildPage(Page *page, DocPage *docPage);
    void buildLayer(CT_Layer *ctLayer, DocLayer *docLayer);
    // Appends a copy of the passage's signature list, or null when it has none.
    void buildSignatures();
    void buildImage(CT_Layer *layer, DocImageBlock *block);
    void upDateImage(CT_Layer *layer, DocImageBlock *block);
    void buildPath(CT_Layer *layer, DocPathBlock *block);

    // Fonts match by family, first in the passage's first public resource, then in the
    // conversion's own; colour spaces by type in the conversion's own.
    int checkFont(const CT_Font *font) const;
    int checkColorSpace(const CT_ColorSpace *space) const;
    // Each takes the description: a new one is stored under the next ID, one that matches a stored
    // one is freed. Answers the ID of the stored one.
    int addFont(CT_Font *font);
    int addColorSpace(CT_ColorSpace *space);

    // Two further text conversions, by visual lines with the paragraphs' line heights and margins,
    // and by pieces stacked by their heights; buildQTextBlock does nothing.
    void buildTextBlock(CT_Layer *layer, DocTextBlock *block);
    void buildText(CT_Layer *layer, DocTextBlock *block);
    void buildQTextBlock(CT_Layer *layer, const QTextBlock &block, double x, double y, double width, double height);

    DocPassage *getPassage() const;
    ID_Table *getIdTable() const;
    Res *getPublicRes() const;
    Res *getDocumentRes() const;

private:
    QFileInfoList listFolder(const QString &folder, const QString &root);
    // The folder of the package named by the delegate, else by the edited document.
    QString packageFolder() const;

    std::unique_ptr<CT_Signature> ctSignature;
    Signatures *signatures = nullptr; // the edited document's list, or the new one; not owned
    QString passageFolder;            // the edited document's unpacked package
    std::unique_ptr<CT_Provider> provider;
    std::unique_ptr<References> references;
    std::unique_ptr<CT_StampAnnot> stampAnnot;
    std::unique_ptr<CT_Seal> seal;
    QList<QFileInfo> fileList;
    DocDataDelegate *docDelegate = nullptr;
    QString entryFolder; // cleaned folder of the new entry's own files; they are not referenced

    // ---- Conversion state ----
    // The working folder of the passage, made when it has none.
    QString workingFolder();
    // Sets the block's change state, remembering the old one for a failed conversion.
    void markWritten(DocBlock *block);

    DocPassage *passage = nullptr;  // the document converted or signed; not owned
    OFD *model = nullptr;           // handed to the caller
    Res *publicRes = nullptr;       // belongs to the model
    Res *documentRes = nullptr;     // belongs to the model
    ID_Table *idTable = nullptr;    // the passage's, or the model's document's
    QList<QPair<DocBlock *, int>> writtenBlocks; // of the conversion under way, with their old states

    Q_DISABLE_COPY(Doc_OFDConvertor)
};

#endif
