#ifndef RDTHUMBNAILITEM_H
#define RDTHUMBNAILITEM_H

#include <QImage>
#include <QWidget>

// One page thumbnail: the page picture fitted into a grey box, framed in green when current.
class RdThumbnailItem : public QWidget
{
    Q_OBJECT
public:
    explicit RdThumbnailItem(QWidget* parent = nullptr);

    // Stores the image fitted to the thumbnail's current size.
    void setImage(const QImage& image);
    QImage adjustImage(const QImage& image) const;
    void setChecked(bool checked);
    bool isChecked() const;
    void setID(int id);
    int id() const;

signals:
    void sigClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_checked = false;
    int m_id = 0;
};

#endif
