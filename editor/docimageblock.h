#ifndef DOCIMAGEBLOCK_H
#define DOCIMAGEBLOCK_H

#include <QLabel>
#include <QString>

class DocBlock;
class DocLayer;
class DocPage;
class DocPassage;
class QAction;
class QMenu;

// The picture a frame carries, scaled to the frame: its natural size in millimetres, a width-to-height
// ratio lock, the file name under which the OFD writer stores it, and saving it there.
class DocImageBlock : public QLabel
{
    Q_OBJECT
public:
    explicit DocImageBlock(QWidget* parent = nullptr);
    ~DocImageBlock() override;

    void setImage(QPixmap& pixmap);
    void setImage(QString filePath);
    void setFileName(QString fileName);
    // Made once when none is set: 32 lower-case hex digits and ".jpg".
    QString getFileName();
    // The format follows the suffix; answers whether the file was written.
    bool saveImage(QString path);
    double getRealWidth() const;
    double getRealHeight() const;
    bool isWidthHeightRatioLocked() const;
    void setWidthHeightRatioLocked(bool flag);
    // The ratio when locked, else -1.
    double getWidthHeightRatio() const;
    void setBlock(DocBlock* _block);
    DocBlock* getBlock() const;
    DocLayer* getLayer() const;
    DocPage* getPage() const;
    DocPassage* getPassage() const;
    QString getType() const;
    QMenu* getMenu();
    void setChangeType(int type);
    int getChangeType() const;

    // The OFD ID of the picture's existing resource, for a frame written as a reference to it.
    int imageId = 0;

public slots:
    void changeImage();
    // Opens the image properties dialog on this picture.
    void setImageProperties();
    void imagePropertiesChanged(double new_width, double new_height, double new_x, double new_y, bool ratio_locked);

signals:
    void signals_currrentImageBlock(DocImageBlock* textBlock);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void initMenu();
    void setRatio(double width, double height);

    DocBlock* block = nullptr;
    QMenu* menu = nullptr; // child of the block
    QAction* changeImageAction = nullptr;
    QAction* propertiesAction = nullptr;
    bool ratioLocked = true;
    double ratio = 0;
    QString fileName;
    double realWidth = 0;  // mm
    double realHeight = 0; // mm
    int changeType = 0;
};

#endif
