#ifndef FONTSETTINGDIALOG_H
#define FONTSETTINGDIALOG_H

#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QTextCharFormat>

class DocTextBlock;
namespace Ui {
class FontSettingDialog;
}

// The one modal dialog that edits the character format of a text block's selection, with a preview.
// It applies on every close, OK or Cancel, and then only what the user changed.
class FontSettingDialog : public QDialog
{
    Q_OBJECT
public:
    static FontSettingDialog* getInstance();
    // Forgets the instance; the next getInstance builds a new one.
    static void DestoryInstance();
    ~FontSettingDialog() override;

    // Binds the dialog to the text block and fills the form from the format at its cursor; while the
    // dialog is open it changes nothing.
    void init(DocTextBlock* block);
    // -1 for a size none of the items has.
    int comboIndex(double pointSize) const;
    // -1 for an index outside the list.
    double pointSizeF(int index) const;

signals:
    void sendFont(QTextCharFormat& charFormat);
    void signal_updatePreview(QTextCharFormat format);

public slots:
    void changeCharFormat(const QTextCharFormat& format);
    void updatePreview(QTextCharFormat format);
    void updateFontFamily(QFont font);
    void updateFontSizeF(int index);
    void updateBold(int state);
    void updateItalic(int state);
    void updateUnderline(int state);
    void updatefixedPitch(int state);
    void updateWeight(int weight);
    void updateWordSpacing(double d);
    void updateFontStrech(int i);
    void finished_slots(int value);

private:
    FontSettingDialog();
    void init();
    void initConnect();
    void forgetBlock();
    void refresh();
    QTextCharFormat changedProperties() const;

    Ui::FontSettingDialog* ui;
    QPointer<DocTextBlock> block;
    QMetaObject::Connection blockGone;
    QMetaObject::Connection fontSent;
    QTextCharFormat charFormat;
    // The working format as filled, before the user touched anything.
    QTextCharFormat filledFormat;
    QMap<int, double> sizes;
    static FontSettingDialog* m_instance;
};

#endif
