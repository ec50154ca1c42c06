#include "ofdviewer.h"
#include "rddocview.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSize>
#include <QTextStream>

#include <cstdio>

namespace {
const QSize kDefaultSize(1000, 800);

// "WIDTHxHEIGHT" in pixels; an invalid size for anything else.
QSize parseSize(const QString& text)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(text);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}
}

// Shows one OFD file in a plain window: fennick_ofdview FILE [WIDTHxHEIGHT]. Prints "loaded N pages"
// once the last page is in the scene, so that scripts know when to take a picture.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const QSize size = args.size() > 2 ? parseSize(args.at(2)) : kDefaultSize;
    if (args.size() < 2 || args.size() > 3 || !size.isValid()) {
        QTextStream(stderr) << "usage: fennick_ofdview FILE [WIDTHxHEIGHT]\n";
        return 2;
    }
    RdDocView view;
    view.setWindowTitle(QFileInfo(args.at(1)).fileName());
    view.resize(size);
    OfdViewer viewer(&view);
    QObject::connect(&viewer, &OfdViewer::loaded, &app, [](int pages) {
        QTextStream(stdout) << "loaded " << pages << " pages" << Qt::endl;
    });
    QObject::connect(&viewer, &OfdViewer::failed, &app, [](const QString& reason) {
        QTextStream(stderr) << "cannot show the file: " << reason << Qt::endl;
        QApplication::exit(1);
    });
    view.show();
    viewer.open(args.at(1));
    return QApplication::exec();
}
