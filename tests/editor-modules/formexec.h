#ifndef FORMEXEC_H
#define FORMEXEC_H

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// How a form's modal run is ended: by its OK or Cancel button, or by Escape.
enum class FormAnswer { Ok, Cancel, Escape };
Q_DECLARE_METATYPE(FormAnswer)

// Runs the form modally; once it shows, fill() types into it and the answer ends it. Returns exec's result.
inline int execAnswering(QDialog& form, FormAnswer answer, const std::function<void(QDialog&)>& fill = {})
{
    QTimer::singleShot(0, &form, [&form, answer, fill] {
        if (fill)
            fill(form);
        auto* box = form.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (answer == FormAnswer::Escape)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QTest::mouseClick(box->button(answer == FormAnswer::Ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
    });
    return form.exec();
}

// One row per way of ending the form, with the result exec gives.
inline void formAnswerRows()
{
    QTest::addColumn<FormAnswer>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << FormAnswer::Ok << int(QDialog::Accepted);
    QTest::newRow("Cancel") << FormAnswer::Cancel << int(QDialog::Rejected);
    QTest::newRow("Escape") << FormAnswer::Escape << int(QDialog::Rejected);
}

#endif
