/*
 * A repeating timer looks for the active modal widget and dismisses it, so code blocked inside a
 * dialog's own event loop can go on. Each tick handles at most one dialog, and answers queued
 * beforehand are used up from the front.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
const int kPollMs = 10;
}

ModalAnswerer::ModalAnswerer()
{
    startTimer(kPollMs);
}

void ModalAnswerer::timerEvent(QTimerEvent*)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        box->buttons().value(0)->click();
    } else if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        seen << QStringLiteral("input|") + input->labelText();
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        // A null string cancels, while an empty but non-null one is typed and accepted.
        if (answer.isNull()) {
            input->reject();
            return;
        }
        input->setTextValue(answer);
        input->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        seen << QStringLiteral("dialog|") + QString::fromLatin1(dialog->metaObject()->className());
        dialog->reject();
    }
}
