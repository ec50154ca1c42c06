#ifndef OFD_H
#define OFD_H

#include "ST_Loc.h"

#include <QString>
#include <QVector>

class DocBody;
class Document;
class Signatures;

// The package root (OFD.xml); the i-th entries of its three lists belong to the same document.
class OFD
{
public:
    OFD(const QString &rootPath, const QString &version, const QString &docType);
    ~OFD();

    void setVersion(const QString &version);
    void setDocType(const QString &docType);

    ST_Loc RootPath;
    QString Version;
    QString DocType;
    QVector<DocBody *> *DocBodys; // owned
    QVector<Document *> *Documents; // owned
    QVector<Signatures *> *SignatureLists; // owned; null entries for documents without signatures

private:
    Q_DISABLE_COPY(OFD)
};

#endif
