// One hostile OFD file, named by its kind, made from the test fixtures and loaded through the
// loader thread as a document tab loads it; pages are rendered through a scene. Prints what the
// user would get (the failure message, or the records of the page and whether they are complete).
// scripts/bench-hostile.sh runs each kind under /usr/bin/time -v for time and peak memory.

#include "HostilePackage.h"
#include "LoadRecorder.h"
#include "ZipTool.h"
#include "rddocscene.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {
const QStringList kKinds = {"declaration-depth", "quadratic-entity", "huge-png", "tiny-png-huge-box",
                            "million-objects", "beyond-free-space", "texts-1", "texts-100000"};

qint64 lowFreeSpace(const QString&)
{
    return ZipTool::kFreeSpaceMargin;
}

PackageFixture::Files fixture(const QString& kind)
{
    if (kind == QLatin1String("declaration-depth"))
        return HostilePackage::declarationDepth();
    if (kind == QLatin1String("quadratic-entity"))
        return HostilePackage::quadraticEntity();
    if (kind == QLatin1String("huge-png"))
        return HostilePackage::image(30000, 30000, 100);
    if (kind == QLatin1String("tiny-png-huge-box"))
        return HostilePackage::image(1, 1, 8000, true);
    if (kind == QLatin1String("million-objects"))
        return HostilePackage::manyTexts(1000000);
    if (kind.startsWith(QLatin1String("texts-")))
        return HostilePackage::manyTexts(kind.mid(6).toInt());
    // Any package will do: the free space is made too small for it.
    ZipTool::setFreeSpaceProbe(&lowFreeSpace);
    return HostilePackage::image(1, 1, 10, true);
}

void report(const QString& kind, LoadRecorder& recorder)
{
    if (recorder.failed) {
        std::printf("%s: failed: %s\n", qPrintable(kind), qPrintable(recorder.failure));
        return;
    }
    RdDocScene scene;
    int records = 0;
    for (int i = 0; i < recorder.pages.size(); ++i) {
        records += recorder.records.at(i).size();
        scene.addOfdPage(recorder.pages.at(i)->pageSize, recorder.takeRecords(i));
        scene.getPageImage(i);
    }
    std::printf("%s: %d page(s), %d records drawn%s\n", qPrintable(kind), recorder.pages.size(), records,
                recorder.incompleteReason.isEmpty() ? "" : qPrintable(", incomplete: " + recorder.incompleteReason));
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString kind = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!kKinds.contains(kind)) {
        std::fprintf(stderr, "usage: %s {%s}\n", argv[0], qPrintable(kKinds.join('|')));
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.ofd"));
    if (!PackageFixture::writeZip(path, fixture(kind))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    LoadRecorder recorder;
    recorder.start(path);
    if (!recorder.wait(600000)) {
        std::printf("%s: no end of loading within 10 minutes\n", qPrintable(kind));
        return 1;
    }
    report(kind, recorder);
    return 0;
}
