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
class DocDataDelegate;
class References;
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
// into the editor's library, as it works on the editor's classes).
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

    CT_Signature *ctSignature = nullptr;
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

    DocPassage *passage = nullptr;
    OFD *model = nullptr;           // handed to the caller
    Res *publicRes = nullptr;       // belongs to the model
    Res *documentRes = nullptr;     // belongs to the model
    ID_Table *idTable = nullptr;    // the passage's, or the model's document's
    QList<QPair<DocBlock *, int>> writtenBlocks; // of the conversion under way, with their old states

    Q_DISABLE_COPY(Doc_OFDConvertor)
};

#endif
