#ifndef OFDWRITER_H
#define OFDWRITER_H

#include "ST_Loc.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class CT_SignedInfo;
class Document;
class OFD;
class OFDUpdater;
class Page;
class Res;
class Signature;
class Signatures;

// Writes package XML into an unpacked package, every file through a temporary file renamed into
// place, so that a file is replaced whole or not at all.
//
// Signature files of a new seal: the writer writes only below the package that holds its folder
// (the nearest folder above with an "OFD.xml"), and each operation answers false, changing no
// file, when it cannot do its whole work.
//
// Whole package and in-place update: every file lies inside the writer's folder (a location that
// leaves it is skipped), and every file copied in comes from inside the source folder. Both answer
// false when any part of the model could not be written; what could be written is.
class OFDWriter
{
public:
    // `folder` is the package folder or a document folder inside it, with a trailing "/".
    OFDWriter(Signatures *signatures, const QString &folder);
    // `folder` is the package folder, with a trailing "/".
    OFDWriter(OFD *ofdModel, const QString &folder);

    QString GetSignPath() const;

    // Names the new signature list in the first DocBody of "OFD.xml" and moves the sign path to
    // the document folder.
    bool UpdataOFDXMLForSign();
    // Writes "Signs/Signatures.xml" with the entry of the first seal.
    bool CreateSignatureXML();
    // Appends the entry of a further seal to "Signs/Signatures.xml", numbered after the model's last one.
    bool UpdataSignaturesXML();
    // Writes "Signs/Sign_n/Signature.xml" from the newest signature of the model.
    bool CreateSignsXML(int n);

    // The folder of the package the model's files (media, fonts, seal and signature values) are
    // copied from: by default the folder of the model's "OFD.xml", or the writer's own folder for a
    // model built in memory, whose files are already in place.
    void setSourcePath(const QString &folder);
    // Writes the whole model below the folder.
    bool writeOFD();
    // Adds the model's new objects and resources to the package in the folder; missing page and
    // document resource files are written whole.
    bool updateOFD();

private:
    QString signsFolder() const;
    // The file at `path` when it lies inside the package; empty otherwise.
    QString insidePackage(const QString &path) const;
    // The FileRef texts of the signed information's references; false when one of them names a
    // file outside the package.
    bool fileRefs(const CT_SignedInfo *info, QStringList &refs) const;

    void writeOFDFile();
    void writeDocument(Document *document);
    void writePages(const Document *document);
    void writeResources(const Document *document);
    void writeResAt(const QString &title, const ST_Loc &location, const Res *res, const ST_Loc &documentLoc);
    void writeRes(const Res *res);
    void writeSignatures(Signatures *list);
    void writeSignature(Signature *signature);
    void writePage(const Page *page);
    void updateDocument(Document *document, OFDUpdater &updater);
    void updateResources(const Document *document, OFDUpdater &updater);

    // Moves currentLoc to the file `relativePath` names from the referring file; false, and the
    // write fails, when there is no path or it leaves the folder.
    bool locate(const QString &title, const QString &relativePath, const QString &referringPath);
    // locate on the first of the locations; false, and the update fails, when there is none.
    bool locateFirst(const QString &title, const QVector<ST_Loc> *locations, const QString &referringPath);
    // Updates the file at currentLoc when it exists; otherwise makes its folder and writes it whole.
    void updateOrWrite(const std::function<bool(const QString &)> &update, const std::function<void()> &write);
    // locate, then make the file's folder.
    bool enter(const QString &title, const QString &relativePath, const QString &referringPath);
    // Copies a file the model names to `target` inside the folder; `modelPath` is a full path, or a
    // path relative to nothing known, which is then looked for at the target's place in the source.
    void copyIn(const QString &modelPath, const QString &target, const char *message);
    // The FileRef texts for the whole-package writer; false when one cannot be named inside a package.
    bool packageFileRefs(const CT_SignedInfo *info, QStringList &refs) const;
    QString folderOf(const ST_Loc &loc) const;
    void fail();

    Signatures *signatures; // not owned; null when the writer makes no signature files
    QString signPath;
    QString packageRoot; // the cleaned folder holding "OFD.xml"; empty when the folder lies in no package

    OFD *ofdModel;      // not owned; null when the writer makes no whole package
    ST_Loc currentLoc;  // the file being written or updated
    QString outputRoot; // the cleaned writer folder; nothing outside it is written
    QString sourcePath; // the cleaned source folder; nothing outside it is copied
    bool complete;      // false once any part of the model could not be written

    Q_DISABLE_COPY(OFDWriter)
};

#endif
