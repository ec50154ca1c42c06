/*
 * Keeps a block's texts, paths, images and nested blocks in four owned lists, while Order records
 * how they interleave. Destroying a block releases its lists with their contents, nested blocks
 * included, so the outermost block frees the whole tree. Order holds indexes into the lists, so a
 * setter that swaps a list must clear it.
 */
#include "CT_PageBlock.h"

#include "CT_Image.h"
#include "CT_Path.h"
#include "CT_Text.h"
#include "Ownership.h"

CT_PageBlock::CT_PageBlock() : CT_PageBlock(ClassKind)
{
}

CT_PageBlock::CT_PageBlock(Kind kind)
    : CT_Base(kind),
      TextObject(new QVector<CT_Text *>),
      PathObject(new QVector<CT_Path *>),
      ImageObject(new QVector<CT_Image *>),
      PageBlock(new QVector<CT_PageBlock *>)
{
}

CT_PageBlock::~CT_PageBlock()
{
    Ownership::deleteList(TextObject);
    Ownership::deleteList(PathObject);
    Ownership::deleteList(ImageObject);
    Ownership::deleteList(PageBlock);
}

// Appending through the returned list does not add to Order; the same holds for the other three
// getters.
QVector<CT_Text *> *CT_PageBlock::getTextObject()
{
    return TextObject;
}

QVector<CT_Path *> *CT_PageBlock::getPathObject()
{
    return PathObject;
}

QVector<CT_Image *> *CT_PageBlock::getImageObject()
{
    return ImageObject;
}

QVector<CT_PageBlock *> *CT_PageBlock::getPageBlock()
{
    return PageBlock;
}

void CT_PageBlock::setTextObject(QVector<CT_Text *> *list)
{
    // Old indexes could name the wrong object or run past the new list: an entry with index 1 has
    // no target in a list of one text. Null or the held list changes nothing, so the order stays.
    if (list && list != TextObject)
        Order.clear();
    Ownership::replaceList(TextObject, list);
}

void CT_PageBlock::setPathObject(QVector<CT_Path *> *list)
{
    if (list && list != PathObject)
        Order.clear();
    Ownership::replaceList(PathObject, list);
}

void CT_PageBlock::setImageObject(QVector<CT_Image *> *list)
{
    if (list && list != ImageObject)
        Order.clear();
    Ownership::replaceList(ImageObject, list);
}

void CT_PageBlock::setPageBlock(QVector<CT_PageBlock *> *list)
{
    if (list && list != PageBlock)
        Order.clear();
    Ownership::replaceList(PageBlock, list);
}
