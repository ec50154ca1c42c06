#ifndef EDITORPROBE_H
#define EDITORPROBE_H

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// Menus, modal dialogs and image files as the editor's tests look at them.
namespace EditorProbe {

inline QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Entry texts, "-" for a separator, a sub-menu by its title.
inline QStringList entries(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What ImageMagick reads of an image file: "FORMAT WxH".
inline QString identify(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), path});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Hands each modal dialog that comes up, in turn, to the next handler; a dialog left open after
// its handler is closed, so that a failing test does not hang.
inline void answerModals(QList<std::function<void(QWidget*)>> handlers)
{
    auto pending = std::make_shared<QList<std::function<void(QWidget*)>>>(handlers);
    auto last = std::make_shared<QPointer<QWidget>>();
    auto timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [pending, last, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last->data())
            return;
        *last = modal;
        pending->takeFirst()(modal);
        if (modal && modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject");
        if (pending->isEmpty())
            timer->deleteLater();
    });
    timer->start(10);
}

// Fills a widget file dialog's name field and accepts it.
inline std::function<void(QWidget*)> chooseFile(const QString& path)
{
    return [path](QWidget* modal) {
        QFileDialog* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Notes a message box's title and text and closes it.
inline std::function<void(QWidget*)> readMessage(QString* title, QString* text)
{
    return [title, text](QWidget* modal) {
        if (QMessageBox* box = qobject_cast<QMessageBox*>(modal)) {
            *title = box->windowTitle();
            *text = box->text();
            box->accept();
        }
    };
}

}

#endif
