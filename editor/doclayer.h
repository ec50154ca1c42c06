#ifndef DOCLAYER_H
#define DOCLAYER_H

#include "docpage.h"

#include <QVector>

class DocBlock;
class DocPassage;

// One of a page's three layers: its frames in the order added, each listed once, and the stacking
// value that frames take when they join. The layer owns its frames.
class DocLayer
{
public:
    DocLayer();
    explicit DocLayer(DocPage::Layer layer);
    ~DocLayer();

    DocPage::Layer getLayerType() const;
    void setZValue(double z);
    void setPage(DocPage* page);
    DocPage* getPage() const;
    DocPassage* getPassage() const;
    bool hasBlock(DocBlock* block) const;
    // A frame of another layer leaves that one first; a frame already listed here stays as it is.
    void addBlock(DocBlock* block);
    void removeBlock(DocBlock* block);
    // A new copy of the list; the caller deletes it.
    QVector<DocBlock*>* getBlocks() const;

private:
    Q_DISABLE_COPY(DocLayer)

    QVector<DocBlock*> blocks;
    DocPage::Layer layerType;
    DocPage* page = nullptr;
    double zValue = 0;
};

#endif
