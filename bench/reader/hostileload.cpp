// "make KIND FILE" writes one hostile OFD file, named by its kind, from the test fixtures; "load FILE
// [FREE_BYTES]" loads it through the loader thread as a document tab loads it (with the free space
// given, when given) and renders its pages through a scene, printing what the user would get: the
// failure message, or the records of the pages and whether they are complete. scripts/bench-hostile.sh
// runs each load under /usr/bin/time -v for time and peak memory.

#include "HostilePackage.h"
#include "LoadRecorder.h"
#include "ZipTool.h"
#include "rddocscene.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {
// And "texts-<count>": a page of that many text objects.
const QStringList kKinds = {"declaration-depth", "quadratic-entity", "huge-png", "tiny-png-huge-box",
                            "million-objects", "beyond-free-space"};

qint64 freeBytes = -1;

qint64 givenFreeSpace(const QString&)
{
    return freeBytes;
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
    // Any package will do: its load is given too little free space.
    return HostilePackage::image(1, 1, 10, true);
}

void report(const QString& file, LoadRecorder& recorder, qint64 loadMs)
{
    if (recorder.failed) {
        std::printf("%s: failed: %s\n", qPrintable(file), qPrintable(recorder.failure));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    RdDocScene scene;
    int records = 0;
    for (int i = 0; i < recorder.pages.size(); ++i) {
        records += recorder.records.at(i).size();
        scene.addOfdPage(recorder.pages.at(i)->pageSize, recorder.takeRecords(i));
        scene.getPageImage(i);
    }
    std::printf("%s: %d page(s), %d records drawn%s (loaded in %lld ms, shown in %lld ms)\n", qPrintable(file),
                recorder.pages.size(), records,
                recorder.incompleteReason.isEmpty() ? "" : qPrintable(", incomplete: " + recorder.incompleteReason), loadMs,
                clock.elapsed());
}

int make(const QString& kind, const QString& path)
{
    if (!kKinds.contains(kind) && kind.mid(6).toInt() <= 0) {
        std::fprintf(stderr, "kinds: %s, texts-<count>\n", qPrintable(kKinds.join(", ")));
        return 2;
    }
    if (PackageFixture::writeZip(path, fixture(kind)))
        return 0;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
}

int load(const QString& path)
{
    if (freeBytes >= 0)
        ZipTool::setFreeSpaceProbe(&givenFreeSpace);
    LoadRecorder recorder;
    QElapsedTimer clock;
    clock.start();
    recorder.start(path);
    if (!recorder.wait(600000)) {
        std::printf("%s: no end of loading within 10 minutes\n", qPrintable(path));
        return 1;
    }
    report(path, recorder, clock.elapsed());
    return 0;
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("make"))
        return make(args.at(2), args.at(3));
    if ((args.size() == 3 || args.size() == 4) && args.at(1) == QLatin1String("load")) {
        freeBytes = args.size() == 4 ? args.at(3).toLongLong() : -1;
        return load(args.at(2));
    }
    std::fprintf(stderr, "usage: %s make KIND FILE | load FILE [FREE_BYTES]\n", argv[0]);
    return 2;
}
