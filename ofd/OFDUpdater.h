#ifndef OFDUPDATER_H
#define OFDUPDATER_H

#include <QDomDocument>
#include <QString>

class CT_GraphicUnit;
class CT_PageBlock;
class CT_Path;
class CT_Text;
class Page;
class Res;
class QDomElement;

// Adds the new objects of an edited model to existing files of an unpacked package: each file is
// parsed whole, the objects are appended as elements and the file is saved again (indented by 4)
// only when something was added. Every operation answers false when the file could not be read,
// lacks the element to add to, or could not be saved; the file is then left as it was.
class OFDUpdater
{
public:
    OFDUpdater();

    // Appends the objects of all the page's layers to the first layer of the page file.
    bool updatePage(const QString &path, const Page *page);
    // Appends the resource's fonts and multimedia to the resource file.
    bool updateRes(const QString &path, const Res *res);
    // Names "DocumentRes.xml" in the common data of "Document.xml" when it names no document resource.
    bool addDocumentRes(const QString &path);

    // Appends the objects of a layer or page block to `layer`; answers whether the page changed.
    bool updatePageBlock(const CT_PageBlock *block, QDomElement layer);
    void updateTextObject(const CT_Text *text, QDomElement element);
    void updateGraphicUnitMemebers(const CT_GraphicUnit *unit, QDomElement element);
    void updateAbbreviatedData(const CT_Path *path, QDomElement element);

private:
    void load(const QString &path);
    QDomElement append(QDomElement parent, const QString &name);
    // The first child of that name, appended when there is none.
    QDomElement child(QDomElement parent, const QString &name);
    void appendPageBlock(const CT_PageBlock *block, QDomElement layer);
    void updateImages(const CT_PageBlock *block, QDomElement layer);

    QDomDocument domDocument; // the file being updated
    bool changed;             // the page file has received an object and must be saved
};

#endif
