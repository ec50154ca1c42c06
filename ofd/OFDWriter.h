#ifndef OFDWRITER_H
#define OFDWRITER_H

#include <QString>
#include <QStringList>

class CT_SignedInfo;
class Signatures;

// Writes the signature files of a new seal into an unpacked package. It writes only below the
// package that holds its folder (the nearest folder above with an "OFD.xml"), every file through
// a temporary file renamed into place, and each operation answers false, changing no file, when
// it cannot do its whole work.
class OFDWriter
{
public:
    // `folder` is the package folder or a document folder inside it, with a trailing "/".
    OFDWriter(Signatures *signatures, const QString &folder);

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

private:
    QString signsFolder() const;
    // The file at `path` when it lies inside the package; empty otherwise.
    QString insidePackage(const QString &path) const;
    // The FileRef texts of the signed information's references; false when one of them names a
    // file outside the package.
    bool fileRefs(const CT_SignedInfo *info, QStringList &refs) const;

    Signatures *signatures; // not owned; null when the writer makes no signature files
    QString signPath;
    QString packageRoot; // the cleaned folder holding "OFD.xml"; empty when the folder lies in no package

    Q_DISABLE_COPY(OFDWriter)
};

#endif
