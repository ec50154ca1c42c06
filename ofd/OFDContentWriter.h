#ifndef OFDCONTENTWRITER_H
#define OFDCONTENTWRITER_H

class CT_Base;
class CT_Color;
class CT_ColorSpace;
class CT_CommonData;
class CT_DocInfo;
class CT_DrawParam;
class CT_Font;
class CT_GraphicUnit;
class CT_Image;
class CT_MultiMedia;
class CT_PageBlock;
class CT_Path;
class CT_Text;
class Page;
class QStringList;
class Res;
struct CT_PageArea;
class QXmlStreamWriter;

// Writes model objects as elements into an XML stream: the content of a page file and the
// resource elements. Each write* that takes an object fills the element the caller has opened.
class OFDContentWriter
{
public:
    explicit OFDContentWriter(QXmlStreamWriter &xml);

    // True when the block holds any object or nested block, so that writing it shows something.
    static bool holdsObjects(const CT_PageBlock *block);

    // The children of ofd:Page: area, page resource locations and the layers that hold anything.
    void writePage(const Page *page);
    // The four boxes of a page area, each when set.
    void writePageArea(const CT_PageArea *area);
    // Text, path and image objects, then nested blocks; a nested block first gets its ID.
    void writePageBlock(const CT_PageBlock *block, bool isLayer);
    void writeTextObject(const CT_Text *text);
    void writePathObject(const CT_Path *path);
    void writeImageObject(const CT_Image *image);
    void writeGraphicUnitAttributes(const CT_GraphicUnit *unit);
    void writeGraphicUnitMemebers(const CT_GraphicUnit *unit);
    void writeColor(const CT_Color *color);

    void writeColorSpace(const CT_ColorSpace *space);
    void writeDrawParam(const CT_DrawParam *param);
    void writeFont(const CT_Font *font);
    void writeMultiMedia(const CT_MultiMedia *media);

    // An ofd:DocInfo element with the texts the information has and its custom data.
    void writeDocInfo(const CT_DocInfo *info);
    // An ofd:CommonData element: MaxUnitID, page area and the resource locations.
    void writeCommonData(const CT_CommonData *common);
    // Colour spaces, drawing parameters, fonts and multimedia (whose ofd:MediaFile texts are
    // `mediaFiles`), each group when the resource has any, always in this order.
    void writeResourceLists(const Res *res, const QStringList &mediaFiles);

    // The ID attribute; an object without one is logged and gets none.
    void writeBase(const CT_Base *object);

private:
    void writeColorElement(const char *name, const CT_Color *color);

    QXmlStreamWriter &xml;
};

#endif
