#include "doclayer.h"

#include "docblock.h"

DocLayer::DocLayer()
    : DocLayer(DocPage::Body)
{
}

DocLayer::DocLayer(DocPage::Layer layer)
    : layerType(layer)
{
}

DocLayer::~DocLayer()
{
    // Emptied first, so that the frames' own removal from their layer finds nothing to do.
    const QVector<DocBlock*> owned = blocks;
    blocks.clear();
    qDeleteAll(owned);
}

DocPage::Layer DocLayer::getLayerType() const
{
    return layerType;
}

void DocLayer::setZValue(double z)
{
    zValue = z;
}

void DocLayer::setPage(DocPage* page)
{
    this->page = page;
}

DocPage* DocLayer::getPage() const
{
    return page;
}

DocPassage* DocLayer::getPassage() const
{
    return page ? page->getPassage() : nullptr;
}

bool DocLayer::hasBlock(DocBlock* block) const
{
    return blocks.contains(block);
}

void DocLayer::addBlock(DocBlock* block)
{
    if (!block || hasBlock(block))
        return;
    if (DocLayer* previous = block->getLayer())
        previous->removeBlock(block);
    blocks.append(block);
    block->setZValue(zValue);
    block->setLayer(this);
}

void DocLayer::removeBlock(DocBlock* block)
{
    if (block)
        blocks.removeOne(block);
}

QVector<DocBlock*>* DocLayer::getBlocks() const
{
    return new QVector<DocBlock*>(blocks);
}
