#ifndef DIALOGINPUT_H
#define DIALOGINPUT_H

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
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
    QWidget* box = dialog->findChild<QAbstractSpinBox*>(field);
    if (!box)
        box = dialog->findChild<QLineEdit*>(field);
    QVERIFY2(box, qPrintable(field));
    QApplication::setActiveWindow(dialog);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            continue;
        }
        // A character no key stands for, as an input method hands it over.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
    QTest::keyClick(box, Qt::Key_Tab);
}

// Clicks whatever the window shows at that point of the widget (its centre by default).
inline void clickAt(QWidget* dialog, QWidget* widget, QPoint local = QPoint(-1, -1))
{
    const QPoint at = widget->mapTo(dialog, local == QPoint(-1, -1) ? widget->rect().center() : local);
    QWidget* hit = dialog->childAt(at);
    QVERIFY2(hit == widget || widget->isAncestorOf(hit), qPrintable(widget->objectName()));
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFrom(dialog, at));
}

// Clicks the widget; a check box or radio button on its mark, which a wide one has far from its centre.
inline void click(QWidget* dialog, const QString& name)
{
    QWidget* widget = dialog->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QStyleOptionButton option;
    option.initFrom(widget);
    if (qobject_cast<QRadioButton*>(widget))
        return clickAt(dialog, widget,
                       widget->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, widget).center());
    if (qobject_cast<QCheckBox*>(widget))
        return clickAt(dialog, widget,
                       widget->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, widget).center());
    clickAt(dialog, widget);
}

// Clicks the tab's title in the tab bar.
inline void showTab(QWidget* dialog, const QString& tabs, int index)
{
    QTabWidget* widget = dialog->findChild<QTabWidget*>(tabs);
    QVERIFY2(widget, qPrintable(tabs));
    QTabBar* bar = widget->tabBar();
    const QPoint centre = bar->tabRect(index).center();
    QVERIFY2(dialog->childAt(bar->mapTo(dialog, centre)) == bar, qPrintable(tabs));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(widget->currentIndex(), index);
}

// Picks a list's item as a user does: a click opens the list, the arrow keys reach the item and
// Return picks it, so that the items passed on the way are not chosen.
inline void choose(QWidget* dialog, const QString& list, const QString& text)
{
    QComboBox* combo = dialog->findChild<QComboBox*>(list);
    QVERIFY2(combo, qPrintable(list));
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(index >= 0, qPrintable(text));
    clickAt(dialog, combo);
    QAbstractItemView* view = combo->view();
    QVERIFY2(view->isVisible(), qPrintable(list));
    QTest::keyClick(view, Qt::Key_Home);
    for (int step = 0; step < combo->count() && view->currentIndex().row() != index; ++step)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY2(combo->currentText() == text && !view->isVisible(), qPrintable(text));
}

// What a control shows: a list's item text ("" for none), a box's check, a field's value.
inline QVariant state(QWidget* dialog, const QString& name)
{
    QWidget* widget = dialog->findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->isChecked();
    if (auto* number = qobject_cast<QSpinBox*>(widget))
        return number->value();
    if (auto* field = qobject_cast<QDoubleSpinBox*>(widget))
        return field->value();
    return QVariant();
}

// The states of the named controls.
inline QVariantMap states(QWidget* dialog, const QStringList& names)
{
    QVariantMap found;
    for (const QString& name : names)
        found[name] = state(dialog, name);
    return found;
}

inline void clickButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (QAbstractButton* button = box->button(which))
            return clickAt(dialog, button);
    }
    QFAIL("no such button");
}

// Runs steps written as "click:name", "type:name:text", "choose:name:text" or "tab:name:index", in order.
inline void act(QWidget* dialog, const QStringList& steps)
{
    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts.value(0) == QLatin1String("click"))
            click(dialog, parts.value(1));
        else if (parts.value(0) == QLatin1String("type"))
            type(dialog, parts.value(1), parts.value(2));
        else if (parts.value(0) == QLatin1String("choose"))
            choose(dialog, parts.value(1), parts.value(2));
        else if (parts.value(0) == QLatin1String("tab"))
            showTab(dialog, parts.value(1), parts.value(2).toInt());
        else
            QFAIL(qPrintable(step));
        if (QTest::currentTestFailed())
            return;
    }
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
