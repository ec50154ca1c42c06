#ifndef MEMORYPACKAGE_H
#define MEMORYPACKAGE_H

#include <QByteArray>
#include <QString>

class OFD;

// A package model built in memory the way the converter of the editable model lays it out, with
// the files it names kept in a source folder.
class MemoryPackage
{
public:
    // IDs the model gives its objects.
    enum Id { kPage = 1, kEmptyLayer, kLayer, kText, kPath, kImage, kBlock, kBlockPath, kFont, kColorSpace,
              kDrawParam, kMedia };

    MemoryPackage() = delete;

    // The media file (Doc_0/Res/image.png), the seal (seal.esl) and the signature value (value.dat)
    // below `source`.
    static bool writeSources(const QString &source);
    static QByteArray sourceFile(const QString &name);

    // DocRoot "Doc_0/Document.xml"; PublicRes.xml with a font, a colour space and a default drawing
    // parameter; DocumentRes.xml (BaseLoc "Res") with one image; one page with an empty layer and a
    // layer holding, in this order, an image, a text, a path and a page block with a path; one
    // signature whose seal and value files are the source's, covering the page file of `source`.
    // The caller owns the result.
    static OFD *converterLike(const QString &source);
};

#endif
