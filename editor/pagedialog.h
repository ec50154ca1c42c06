#ifndef PAGEDIALOG_H
#define PAGEDIALOG_H

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QVector>

class DocPage;
class DocPassage;
class QDoubleSpinBox;
namespace Ui {
class PageDialog;
}

// The one modal dialog that sets the size and working area of the current page, all pages, a range
// or chosen pages, and the document's default page. Sizes are millimetres, page numbers 1-based.
class PageDialog : public QDialog
{
    Q_OBJECT
public:
    static PageDialog* getInstance();
    // Forgets the instance; the next getInstance builds a new one.
    static void DestoryInstance();
    ~PageDialog() override;

    // Binds the dialog to the passage and its current page and fills the form from the page and the
    // passage's default page; while the dialog is open it changes nothing.
    void init(DocPassage* passage, DocPage* page, double default_width, double default_height,
              bool default_isUsingWorkingArea, double default_contentWidth, double default_contentHeight,
              double default_contentX, double default_contentY);
    // The pages to change, from the checked choice: ascending, without repeats, within 1..count.
    void caculatePages();

signals:
    void modifyPageSize(QVector<int>* ch_pages, double _width, double _height, bool isUsingWorkingArea,
                        double contentWidth, double contentHeight, double contentX, double contentY);
    void modifyDefaultPageSize(double default_width, double default_height, bool default_isUsingWorkingArea,
                               double default_contentWidth, double default_contentHeight, double default_contentX,
                               double default_contentY);

public slots:
    void on_CurrentSelectPageSize_currentIndexChanged(QString text);
    void on_DefaultSelectPageSize_currentIndexChanged(QString text);
    void on_CurrentSetWorkingAreaChecked_clicked(bool checked);
    void on_DefaultSetWorkingAreaChecked_clicked(bool checked);
    void on_DefaultSizeChanged(double value);
    void on_CurrentPageSize_valueChanged();
    void on_SpecificPageCheckBox_clicked(bool checked);
    void onCurrentPageRadioButtonToggled(bool checked);
    void onAllPagesRadioButtonToggled(bool checked);
    void onPageRangeRadioButtonToggled(bool checked);
    void onSpecificPageRadioButtonToggled(bool checked);
    void page_range_range_changed();
    void changed_page_range_changed();
    void emitInformation();
    void finished_slots(int value);

private:
    PageDialog();
    void initConnect();
    void forgetPassage();
    int pageCount() const;
    // 0 when the passage does not hold the page.
    int currentPageNumber() const;
    QVector<int> specificPages() const;
    void setRangeEnabled(bool enabled);
    void setSpecificPageEnabled(bool enabled);

    Ui::PageDialog* ui;
    QPointer<DocPassage> passage;
    QPointer<DocPage> currentPage;
    // To the passage and the page, undone when the dialog forgets them.
    QList<QMetaObject::Connection> targetConnections;
    QVector<int> pageList;
    bool defaultChanged = false;
    static PageDialog* m_instance;
};

#endif
