#include "ofdtextoutline.h"

#include <QPainterPath>

void OfdTextOutline::add(const QSharedPointer<const QPainterPath>& outline, const QPoint& origin)
{
    // Spaces have no outline. Keeping only pieces with elements lets toPath take the last
    // elementCount() elements of the path as the ones a piece appended.
    if (!outline->isEmpty())
        m_placed.append({outline, origin});
}

void OfdTextOutline::squeeze()
{
    m_placed.squeeze();
}

bool OfdTextOutline::isEmpty() const
{
    return m_placed.isEmpty();
}

int OfdTextOutline::count() const
{
    return m_placed.size();
}

const QPainterPath& OfdTextOutline::outlineAt(int i) const
{
    return *m_placed.at(i).outline;
}

QSharedPointer<const QPainterPath> OfdTextOutline::sharedOutlineAt(int i) const
{
    return m_placed.at(i).outline;
}

QPoint OfdTextOutline::originAt(int i) const
{
    return m_placed.at(i).origin;
}

QRectF OfdTextOutline::boundingRect() const
{
    QRectF bounds;
    for (const Placed& placed : m_placed)
        bounds |= placed.outline->boundingRect().translated(placed.origin);
    return bounds;
}

QPainterPath OfdTextOutline::toPath() const
{
    QPainterPath path;
    if (m_placed.isEmpty())
        return path;
    int elements = 0;
    for (const Placed& placed : m_placed)
        elements += placed.outline->elementCount();
    path.reserve(elements);
    for (const Placed& placed : m_placed) {
        // The shared piece is only read: its copy in `path` is moved in place.
        path.addPath(*placed.outline);
        const int n = placed.outline->elementCount();
        for (int i = path.elementCount() - n; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            path.setElementPositionAt(i, e.x + placed.origin.x(), e.y + placed.origin.y());
        }
    }
    return path;
}
