#ifndef LINEVECTORITEM_H
#define LINEVECTORITEM_H

#include "docblock.h"

#include <QPainterPath>

// A block frame that draws one painter path with the top-left corner of the path's bounds at the
// frame's origin, whatever the path's own coordinates.
class LineVectorItem : public DocBlock
{
public:
    // The window flags are not passed on: the frame is built with its parent alone.
    explicit LineVectorItem(QGraphicsItem* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setPath(const QPainterPath& path);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;

private:
    QPainterPath path;
};

#endif
