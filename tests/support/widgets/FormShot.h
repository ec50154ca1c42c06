#ifndef FORMSHOT_H
#define FORMSHOT_H

#include <QString>
#include <QStringList>

class QWidget;

// Pictures of forms under shots/ beside the test, and the Chinese characters a form cannot draw.
namespace FormShot {

QString shotFolder();
// Each Chinese character of a visible text (labels, buttons, group titles, line and text edits, tab
// titles, list items) that draws as the box of the unassigned U+0378 in its widget's font, with its text.
QStringList missingGlyphs(const QWidget& top);
// Writes the widget as shots/<name>.png; answers the path, or "" when nothing was written.
QString save(QWidget& widget, const QString& name);

}

#endif
