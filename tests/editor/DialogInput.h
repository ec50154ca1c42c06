#ifndef DIALOGINPUT_H
#define DIALOGINPUT_H

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

// Typing and clicking in a modal dialog as a user does: through its window, so a covered control fails.
namespace DialogInput {

// Hands the next modal dialog to the handler once it is open, and closes it if the handler left
// it open, so that a failing test does not hang. Call before each opening.
inline void whenOpen(std::function<void(QWidget*)> handler)
{
    QTimer::singleShot(0, [handler] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        handler(modal);
        if (modal && modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject");
    });
}

// Selects all of the field, types the text and leaves with Tab, so that editingFinished fires.
inline void type(QWidget* dialog, const QString& field, const QString& text)
{
    QAbstractSpinBox* box = dialog->findChild<QAbstractSpinBox*>(field);
    QVERIFY2(box, qPrintable(field));
    QApplication::setActiveWindow(dialog);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Clicks whatever the window shows at the centre of the widget.
inline void clickAt(QWidget* dialog, QWidget* widget)
{
    const QPoint at = widget->mapTo(dialog, widget->rect().center());
    QWidget* hit = dialog->childAt(at);
    QVERIFY2(hit == widget || widget->isAncestorOf(hit), qPrintable(widget->objectName()));
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(dialog, at));
}

inline void clickButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (QAbstractButton* button = box->button(which))
            return clickAt(dialog, button);
    }
    QFAIL("no such button");
}

// "ok", "cancel", "escape" or "close".
inline void finish(QWidget* dialog, const QString& how)
{
    if (how == QLatin1String("ok"))
        clickButton(dialog, QDialogButtonBox::Ok);
    else if (how == QLatin1String("cancel"))
        clickButton(dialog, QDialogButtonBox::Cancel);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialog->close();
}

inline double shown(QWidget* dialog, const QString& field)
{
    return dialog->findChild<QDoubleSpinBox*>(field)->value();
}

}

#endif
