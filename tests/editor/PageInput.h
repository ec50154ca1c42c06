#ifndef PAGEINPUT_H
#define PAGEINPUT_H

#include "docblock.h"
#include "docpage.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// Mouse input at view positions of a page, sent to its viewport as the window system would.
namespace PageInput {

inline void send(DocPage* page, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), page->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(page->viewport(), &event);
}

inline void press(DocPage* page, QPoint at)
{
    send(page, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

inline void drag(DocPage* page, QPoint to)
{
    send(page, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
}

inline void hover(DocPage* page, QPoint to)
{
    send(page, QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
}

inline void release(DocPage* page, QPoint at)
{
    send(page, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void click(DocPage* page, QPoint at)
{
    press(page, at);
    release(page, at);
}

// A plain widget of one colour, as a frame's content.
inline QWidget* colourWidget(const QColor& colour)
{
    QWidget* widget = new QWidget;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
}

// A frame carrying `content` (may be null) placed on the page.
inline DocBlock* addFrame(DocPage* page, const QRectF& rect, QWidget* content, DocPage::Layer layer = DocPage::Body)
{
    DocBlock* frame = new DocBlock;
    if (content)
        frame->setWidget(content);
    frame->setPos(rect.x(), rect.y());
    frame->resize(rect.size());
    page->addBlock(frame, layer);
    return frame;
}

// True when the pixel is within `tolerance` of the colour in every channel.
inline bool near(const QImage& image, QPoint at, const QColor& colour, int tolerance = 40)
{
    const QColor found = image.pixelColor(at);
    return qAbs(found.red() - colour.red()) <= tolerance && qAbs(found.green() - colour.green()) <= tolerance
        && qAbs(found.blue() - colour.blue()) <= tolerance;
}

// True when some pixel of the area is within `tolerance` of the colour.
inline bool hasColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 60)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image, QPoint(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

}

#endif
