/*
 * Drives the template chooser with real mouse clicks and checks the counter, the picture and the
 * signal it sends. Each test opens its own dialog with open(), steps with click() and compares the
 * label's picture with the one read straight from the resources. Opening must come before
 * clicking, because the clicks go to the native window. The last test takes the picture resources
 * away for a while and puts them back.
 */
#include "selecttemplatedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
// Clicks through the dialog's window at the widget's centre, so whatever lies on top there takes it.
void clickThroughWindow(QDialog& dialog, QWidget* widget)
{
    // windowHandle() is null until the dialog has a native window, hence the need to show it
    // first. The button's centre is mapped to dialog coordinates, as the click is given to the
    // window.
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(&dialog, widget->rect().center()));
}

QString count(const QDialog& dialog)
{
    return dialog.findChild<QLabel*>("CountLabel")->text();
}

// Images of different formats never compare equal, so both this and templatePicture() convert to
// ARGB32. A label without a picture gives a null image.
QImage shown(const QDialog& dialog)
{
    return dialog.findChild<QLabel*>("TemplateIcon")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Numbers start at 1. The second picture's file name has a space before the dot, so it cannot be
// built by the common pattern.
QImage templatePicture(int number)
{
    const QString name = number == 2 ? QStringLiteral("template_2 .png") : QStringLiteral("template_%1.png").arg(number);
    return QImage(":/template_icon/template_icons/" + name).convertToFormat(QImage::Format_ARGB32);
}
}

class TestSelectTemplateDialog : public QObject
{
    Q_OBJECT
private slots:
    void stepsWithinFiveTemplates();
    void okAnnouncesShownTemplateAfterClosing();
    void cancelAnnouncesNothing();
    void missingPicturesStillCountFive();

private:
    void open(QDialog& dialog);
    void click(QDialog& dialog, const char* button, int times = 1);
};

void TestSelectTemplateDialog::open(QDialog& dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

void TestSelectTemplateDialog::click(QDialog& dialog, const char* button, int times)
{
    for (int i = 0; i < times; ++i)
        clickThroughWindow(dialog, dialog.findChild<QPushButton*>(button));
}

void TestSelectTemplateDialog::stepsWithinFiveTemplates()
{
    SelectTemplateDialog dialog(nullptr, nullptr);
    open(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("选择模版"));
    QCOMPARE(count(dialog), QStringLiteral("1/5"));
    QVERIFY(!templatePicture(1).isNull());
    QCOMPARE(shown(dialog), templatePicture(1));

    // At the first template a step back is ignored.
    click(dialog, "LastTemplateButton");
    QCOMPARE(count(dialog), QStringLiteral("1/5"));
    for (int number = 2; number <= 5; ++number) {
        click(dialog, "NextTemplateButton");
        QCOMPARE(count(dialog), QStringLiteral("%1/5").arg(number));
        QCOMPARE(shown(dialog), templatePicture(number));
    }
    // A fifth step forward has nowhere to go, so both counter and picture stay at 5.
    click(dialog, "NextTemplateButton");
    QCOMPARE(count(dialog), QStringLiteral("5/5"));
    QCOMPARE(shown(dialog), templatePicture(5));
    // One step back must reach 4 at once. Had the ignored click been counted inwardly, the dialog
    // would still show 5 here.
    click(dialog, "LastTemplateButton");
    QCOMPARE(count(dialog), QStringLiteral("4/5"));
    QCOMPARE(shown(dialog), templatePicture(4));
}

void TestSelectTemplateDialog::okAnnouncesShownTemplateAfterClosing()
{
    SelectTemplateDialog dialog(nullptr, nullptr);
    open(dialog);
    // Filled while the signal is being delivered, which is the one moment that tells whether the
    // dialog had already closed; the spy keeps only the arguments.
    QList<bool> visibleOnArrival;
    connect(&dialog, &SelectTemplateDialog::createTemplate, this,
            [&] { visibleOnArrival << dialog.isVisible(); });
    QSignalSpy chosen(&dialog, &SelectTemplateDialog::createTemplate);
    click(dialog, "NextTemplateButton", 2);
    QCOMPARE(shown(dialog), templatePicture(3));
    clickThroughWindow(dialog, dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    QCOMPARE(chosen.count(), 1);
    // The signal counts from 0 while the label counts from 1: two steps from 1/5 show template 3,
    // which is sent as 2.
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
    QCOMPARE(visibleOnArrival, QList<bool>{false});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestSelectTemplateDialog::cancelAnnouncesNothing()
{
    SelectTemplateDialog dialog(nullptr, nullptr);
    open(dialog);
    QSignalSpy chosen(&dialog, &SelectTemplateDialog::createTemplate);
    // Moves off the first template, so that there is a choice for Cancel to drop.
    click(dialog, "NextTemplateButton");
    clickThroughWindow(dialog, dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestSelectTemplateDialog::missingPicturesStillCountFive()
{
    // Unregisters the compiled-in pictures, so loading them gives null images. The total of five
    // must therefore not depend on what loads.
    Q_CLEANUP_RESOURCE(template_icons);
    QVERIFY(templatePicture(1).isNull());
    {
        SelectTemplateDialog dialog(nullptr, nullptr);
        open(dialog);
        QCOMPARE(count(dialog), QStringLiteral("1/5"));
        QVERIFY(shown(dialog).isNull());
        // Four of the five clicks move from 1 to 5 and the last is ignored.
        click(dialog, "NextTemplateButton", 5);
        QCOMPARE(count(dialog), QStringLiteral("5/5"));
        QVERIFY(shown(dialog).isNull());
    }
    // Registration holds for the whole process, so the pictures are put back for whatever runs
    // next.
    Q_INIT_RESOURCE(template_icons);
    QVERIFY(!templatePicture(1).isNull());
}

QTEST_MAIN(TestSelectTemplateDialog)
#include "tst_selecttemplatedialog.moc"
