#ifndef WINDOWPROBE_H
#define WINDOWPROBE_H

#include "actiontype.h"

#include <QByteArray>
#include <QList>
#include <QString>

class PassageMainWindow;
class QAction;
class QMenu;
class QTabWidget;
class RdCenterWidget;
class RdToolBarItem;

// What the main window's tests look at and do, the way a user would see and use it.
namespace WindowProbe {

// A small file that starts as a PDF does.
QByteArray pdfBytes();
bool writeFile(const QString& path, const QByteArray& bytes);

QList<QMenu*> menus(const PassageMainWindow& window);
// The menu action with that (translated) text; null without one.
QAction* menuAction(const PassageMainWindow& window, const QString& text);
// The tool-bar item with that tool tip; null without one.
RdToolBarItem* toolItem(const PassageMainWindow& window, const QString& text);
QTabWidget* tabs(const PassageMainWindow& window);
RdCenterWidget* tab(const PassageMainWindow& window, int index);
// The page tool as shown: the page entry, a blank and the count label ("1 /3").
QString pageTool(const PassageMainWindow& window);
void runAction(PassageMainWindow& window, ActionType type);
// Until the window has `count` tabs that all show every page of their documents and, for a PDF tab,
// its verdict (false after 60 s).
bool waitLoaded(const PassageMainWindow& window, int count = 1);
// The signature banner's text of a tab.
QString banner(const RdCenterWidget& tab);
// "提示|" and the window's translation of the text: a message box as the answerer records it.
QString message(const char* source);
// The box of a PDF file that did not open, with the reason shown below the file.
QString pdfRefusal(const QString& file, const QString& reason);
// The reason given for a file that MuPDF cannot read.
const char kPdfDamaged[] = "文件已损坏或不是完整的PDF文档";

}

#endif
