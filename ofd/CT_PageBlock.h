#ifndef CT_PAGEBLOCK_H
#define CT_PAGEBLOCK_H

#include "CT_Base.h"

#include <QVector>

class CT_Image;
class CT_Path;
class CT_Text;

// A group of graphic objects, kept by kind; within a kind in file order.
class CT_PageBlock : public CT_Base
{
public:
    static constexpr Kind ClassKind = Kind::PageBlock;

    // Where one object or nested block stands in the block's file order: its kind (Text, Path,
    // Image or PageBlock) and its index in the list of that kind.
    struct Entry
    {
        Kind kind;
        int index;
    };

    CT_PageBlock();
    ~CT_PageBlock();

    // The block's own lists: what a caller appends belongs to the block.
    QVector<CT_Text *> *getTextObject();
    QVector<CT_Path *> *getPathObject();
    QVector<CT_Image *> *getImageObject();
    QVector<CT_PageBlock *> *getPageBlock();

    // Each releases the held list with its objects and adopts the given one, forgetting the file
    // order; null changes nothing.
    void setTextObject(QVector<CT_Text *> *list);
    void setPathObject(QVector<CT_Path *> *list);
    void setImageObject(QVector<CT_Image *> *list);
    void setPageBlock(QVector<CT_PageBlock *> *list);

    QVector<CT_Text *> *TextObject; // owned
    QVector<CT_Path *> *PathObject; // owned
    QVector<CT_Image *> *ImageObject; // owned
    QVector<CT_PageBlock *> *PageBlock; // owned
    // The file order of a nested block the reader read; empty for layers and for blocks made otherwise.
    QVector<Entry> Order;

protected:
    explicit CT_PageBlock(Kind kind);

private:
    Q_DISABLE_COPY(CT_PageBlock)
};

#endif
