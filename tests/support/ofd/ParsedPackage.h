#ifndef PARSEDPACKAGE_H
#define PARSEDPACKAGE_H

#include "PackageFixture.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class CT_Layer;
class CT_Signature;
class Document;
class OFD;
class Page;
class Signatures;

// Package files written into a temporary folder and read with OFDParser; the model is released
// with this object.
class ParsedPackage
{
public:
    // `files` are placed relative to the temporary folder; `ofdPath` names the "OFD.xml" to read.
    explicit ParsedPackage(const PackageFixture::Files &files, const QString &ofdPath = QStringLiteral("OFD.xml"));
    ~ParsedPackage();

    QString folder() const;
    OFD *root() const;
    // Parts of the first document; null where the model has none.
    Document *document() const;
    Page *page(int index) const;
    CT_Layer *layer(int page, int index) const;
    Signatures *signatures() const;

    // The absolute paths of the file references of an entry's signature.
    static QStringList referencePaths(const CT_Signature *entry);

private:
    QTemporaryDir dir;
    OFD *ofd;

    Q_DISABLE_COPY(ParsedPackage)
};

#endif
