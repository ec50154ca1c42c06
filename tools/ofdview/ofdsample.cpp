#include "PackageFixture.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {
const int kPages = 3;
}

// Writes a 3-page OFD file (Chinese and Latin text, stroked paths and a picture on every page):
// fennick_ofdsample OUTPUT.ofd
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: fennick_ofdsample OUTPUT.ofd\n";
        return 2;
    }
    if (!PackageFixture::writeZip(args.at(1), PackageFixture::generated(kPages))) {
        QTextStream(stderr) << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
