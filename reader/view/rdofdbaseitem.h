#ifndef RDOFDBASEITEM_H
#define RDOFDBASEITEM_H

#include <QGraphicsObject>
#include <QRectF>

class QPainterPath;
struct OfdDrawData;

// A child of an OFD page item that draws one drawing record, which it owns.
class RdOfdBaseItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit RdOfdBaseItem(QGraphicsItem* parent = nullptr);
    ~RdOfdBaseItem() override;

    QRectF boundingRect() const override;

    // Takes the record over and moves the item to the record's box.
    void setDrawData(OfdDrawData* data);
    // 0 text, 1 path, 2 image: the kind of record the item draws.
    virtual int itemType() const = 0;
    int width() const;
    int heigth() const;
    // Kept for the page's zoom; painting does not use it.
    void setScaleR(double scale);
    // Null until setDrawData.
    const OfdDrawData* drawData() const;

protected:
    // Clips the painter to the record's clip and then applies the record's matrix.
    void prepare(QPainter* painter) const;
    // Fills and strokes the record's outline as its flags ask.
    void paintOutline(QPainter* painter, const QPainterPath& outline) const;

private:
    QRectF m_rect{0, 0, 0, 0};
    OfdDrawData* m_data = nullptr; // owned
    double m_scale = 1.0;
};

#endif
