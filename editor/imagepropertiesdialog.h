#ifndef IMAGEPROPERTIESDIALOG_H
#define IMAGEPROPERTIESDIALOG_H

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

class DocImageBlock;
namespace Ui {
class ImagePropertiesDialog;
}

// The one modal dialog that sets a picture's size and position, each in millimetres and in percent
// (of the natural size, of the page), with a lock on the natural aspect ratio.
class ImagePropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    static ImagePropertiesDialog* getInstance();
    // Forgets the instance; the next getInstance builds a new one.
    static void DestoryInstance();
    ~ImagePropertiesDialog() override;

    // Binds the dialog to the picture and fills the form; while the dialog is open it changes nothing.
    void init(DocImageBlock* image);

signals:
    // Sizes and position in pixels.
    void changeImageProperties(double new_width, double new_height, double new_x, double new_y, bool ratio_locked);
    void valueChanged_x(double x);
    void valueChanged_y(double y);
    void valueChanged_width(double width);
    void valueChanged_height(double height);

public slots:
    void slots_valueChanged_x(double x);
    void slots_valueChanged_y(double y);
    void slots_valueChanged_width(double width);
    void slots_valueChanged_height(double height);
    void editfinished_MM_x();
    void editfinished_MM_y();
    void editfinished_percentage_x();
    void editfinished_percentage_y();
    void editfinished_MM_width();
    void editfinished_MM_height();
    void editfinished_percentage_width();
    void editfinished_percentage_height();
    void lockRatioStateChanged(int locked);
    void finished_slots(int value);

private:
    ImagePropertiesDialog();
    void initConnect();
    void forgetImage();

    Ui::ImagePropertiesDialog* ui;
    QPointer<DocImageBlock> image;
    QMetaObject::Connection imageGone;
    QMetaObject::Connection propertiesSent;
    double naturalWidth = 0; // mm
    double naturalHeight = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
    bool locked = false;
    static ImagePropertiesDialog* m_instance;
};

#endif
