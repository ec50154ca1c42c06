/*
 * Finds Chinese characters that a form's fonts lack by drawing them, and saves pictures of forms.
 * missingGlyphs() gathers the texts of the visible child widgets with their fonts, then compares
 * the picture of each Chinese character with that of a code point that has no glyph.
 */
#include "FormShot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

namespace {
bool isChinese(QChar c)
{
    // The two ranges add CJK and full-width punctuation, such as U+3002 and U+FF0C, which Unicode
    // does not count as Han script.
    return c.script() == QChar::Script_Han || (c.unicode() >= 0x3000 && c.unicode() <= 0x303f)
           || (c.unicode() >= 0xff00 && c.unicode() <= 0xffef);
}

// Size, colours and alignment are fixed so that two characters drawn as the same box give equal
// images.
QImage rendered(const QString& text, const QFont& font)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, text);
    return image;
}

// Markup is not drawn, so it is removed first: "<b>x</b>" gives "x".
QString shownText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Every text a widget shows, with the font it is drawn in.
QList<QPair<QString, QFont>> texts(const QWidget& top)
{
    QList<QPair<QString, QFont>> found;
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        // Asks whether the widget would show if top did, so the form itself need not be on screen.
        // Pages behind the current tab are skipped, though their tab titles are still collected.
        if (!widget->isVisibleTo(&top))
            continue;
        if (auto* label = qobject_cast<const QLabel*>(widget))
            found << qMakePair(shownText(label->text()), label->font());
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            found << qMakePair(button->text(), button->font());
        else if (auto* group = qobject_cast<const QGroupBox*>(widget))
            found << qMakePair(group->title(), group->font());
        else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            found << qMakePair(edit->text(), edit->font());
        else if (auto* textEdit = qobject_cast<const QTextEdit*>(widget))
            found << qMakePair(textEdit->toPlainText(), textEdit->font());
        else if (auto* list = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < list->count(); ++i)
                found << qMakePair(list->itemText(i), list->font());
        else if (auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                found << qMakePair(tabs->tabText(i), tabs->font());
    }
    return found;
}
}

namespace FormShot {

QString shotFolder()
{
    return QCoreApplication::applicationDirPath() + "/shots";
}

QStringList missingGlyphs(const QWidget& top)
{
    QStringList missing;
    for (const auto& [text, font] : texts(top)) {
        // Drawn anew for each text because the box depends on the font.
        const QImage box = rendered(QString(QChar(0x0378)), font);
        for (QChar c : text)
            if (isChinese(c) && rendered(QString(c), font) == box)
                missing << QString(c) + " in \"" + text + "\"";
    }
    return missing;
}

QString save(QWidget& widget, const QString& name)
{
    const QString path = shotFolder() + "/" + name + ".png";
    // mkpath() also succeeds when the folder exists, and an older picture of that name is
    // replaced.
    if (!QDir().mkpath(shotFolder()) || !widget.grab().save(path))
        return QString();
    return path;
}

}
