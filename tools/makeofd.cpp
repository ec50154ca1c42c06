// Writes a sample OFD package for looking at the reader: each page holds 40 lines of Chinese and Latin
// text, 20 paths and an image. Usage: fennick_makeofd <output.ofd> [pages, default 3]
#include "PackageFixture.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = true;
    const int pages = arguments.size() > 2 ? arguments.at(2).toInt(&ok) : 3;
    if (arguments.size() < 2 || !ok || pages < 1) {
        std::fprintf(stderr, "usage: %s <output.ofd> [pages]\n", argv[0]);
        return 2;
    }
    if (!PackageFixture::writeZip(arguments.at(1), PackageFixture::generated(pages))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
