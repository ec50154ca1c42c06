// Opening a generated OFD package, against `unzip -qo` of the same file: the median of five
// runs and the peak resident memory, every run in a fresh process and a fresh folder. A forked
// process's rusage counts the memory of its parent at the fork, so our phases report their own
// peak from /proc and unzip is measured by /usr/bin/time.

#include "Document.h"
#include "OFD.h"
#include "OFDParser.h"
#include "PackageFixture.h"
#include "Pages.h"
#include "ZipTool.h"

#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
const int kPages = 500;
const int kRuns = 5;
const double kMaxRssMb = 150;
const char kPhaseFlag[] = "--phase";

struct Phase
{
    const char *name;
    double targetRatio; // allowed multiple of unzip's median
    bool (*run)(const QString &file);
};

QString extracted(const QString &file)
{
    const QString folder = ZipTool().FilePathToFloderPath(file);
    return ZipTool::extractDir(file, folder).isEmpty() ? QString() : folder;
}

bool extract(const QString &file)
{
    return !extracted(file).isEmpty();
}

// The reader's whole open: the package unpacked and read into the model with every page.
bool open(const QString &file)
{
    const QString folder = extracted(file);
    if (folder.isEmpty())
        return false;
    const std::unique_ptr<OFD> root(OFDParser(folder + QStringLiteral("/OFD.xml")).ofd);
    const Document *document = root ? root->Documents->value(0) : nullptr;
    return document && document->Pages->PageList->size() == kPages;
}

const Phase kPhases[] = {
    {"extract", 1.3, extract},
    {"open", 4.0, open},
};

struct Sample
{
    double ms = 0;     // measured inside the child for our phases, around the process for unzip
    double wallMs = 0; // around the whole process
    double rssMb = 0;
    bool ok = false;
};

// Runs a program to its end and answers its wall time and whether it succeeded.
Sample runProcess(const QByteArrayList &args)
{
    std::vector<char *> argv;
    for (const QByteArray &arg : args)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Sample sample;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return sample;
    sample.ms = sample.wallMs = timer.nsecsElapsed() / 1e6;
    sample.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return sample;
}

QByteArrayList readWords(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ') : QByteArrayList();
}

Sample runPhase(const Phase &phase, const QString &file, const QString &resultFile)
{
    Sample sample = runProcess({"/proc/self/exe", kPhaseFlag, phase.name, QFile::encodeName(file), QFile::encodeName(resultFile)});
    const QByteArrayList words = readWords(resultFile);
    sample.ms = words.value(0).toDouble();
    sample.rssMb = words.value(1).toDouble() / 1024;
    return sample;
}

Sample runUnzip(const QString &file, const QString &folder, const QString &resultFile)
{
    Sample sample = runProcess({"/usr/bin/time", "-f", "%M", "-o", QFile::encodeName(resultFile), "/usr/bin/unzip", "-qo",
                                QFile::encodeName(file), "-d", QFile::encodeName(folder)});
    sample.rssMb = readWords(resultFile).value(0).toDouble() / 1024;
    return sample;
}

// This process's peak resident memory in kB, from the kernel's high-water mark.
QByteArray peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "0";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified().split(' ').value(0);
    }
    return "0";
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Figures
{
    std::vector<double> ms;
    std::vector<double> wallMs;
    double rssMb = 0;
    bool ok = true;

    void add(const Sample &sample)
    {
        ms.push_back(sample.ms);
        wallMs.push_back(sample.wallMs);
        rssMb = std::max(rssMb, sample.rssMb);
        ok = ok && sample.ok;
    }
};

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The child side: one phase, timed from inside so that process start-up is not counted.
int childPhase(const char *name, const QString &file, const QString &resultFile)
{
    qInstallMessageHandler(quiet);
    for (const Phase &phase : kPhases) {
        if (qstrcmp(phase.name, name) != 0)
            continue;
        QElapsedTimer timer;
        timer.start();
        const bool ok = phase.run(file);
        const QByteArray figures = QByteArray::number(timer.nsecsElapsed() / 1e6) + ' ' + peakRssKb();
        QFile result(resultFile);
        return ok && result.open(QIODevice::WriteOnly) && result.write(figures) == figures.size() ? 0 : 1;
    }
    return 2;
}

void report(const char *name, const Figures &figures)
{
    std::printf("%-12s median %8.1f ms   peak RSS %6.1f MB   whole process %8.1f ms%s\n", name, median(figures.ms),
                figures.rssMb, median(figures.wallMs), figures.ok ? "" : "   (a run failed)");
}

int benchmark()
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/generated.ofd");
    const PackageFixture::Files files = PackageFixture::generated(kPages);
    if (!PackageFixture::writeZip(file, files)) {
        std::fprintf(stderr, "cannot write the package\n");
        return 1;
    }
    std::printf("package: %d pages, %d files, %.1f MB; %d runs each\n", kPages, int(files.size()),
                QFileInfo(file).size() / 1048576.0, kRuns);

    const QString result = dir.path() + QStringLiteral("/result");
    Figures unzip;
    std::vector<Figures> ours(std::size(kPhases));
    for (int run = -1; run < kRuns; ++run) { // run -1 warms the page cache
        const QString folder = dir.path() + QStringLiteral("/unzip-%1").arg(run);
        const Sample sample = runUnzip(file, folder, result);
        QDir(folder).removeRecursively();
        if (run >= 0)
            unzip.add(sample);
        for (size_t i = 0; i < std::size(kPhases); ++i) {
            const Sample phase = runPhase(kPhases[i], file, result);
            if (run >= 0)
                ours[i].add(phase);
        }
    }

    report("unzip -qo", unzip);
    bool met = unzip.ok;
    for (size_t i = 0; i < std::size(kPhases); ++i) {
        report(kPhases[i].name, ours[i]);
        const double ratio = median(ours[i].ms) / median(unzip.ms);
        const bool fast = ratio <= kPhases[i].targetRatio;
        const bool small = ours[i].rssMb < kMaxRssMb;
        std::printf("  %s / unzip: %.2f (target %.1f) %s; peak RSS target %.0f MB %s\n", kPhases[i].name, ratio,
                    kPhases[i].targetRatio, fast ? "met" : "MISSED", kMaxRssMb, small ? "met" : "MISSED");
        met = met && ours[i].ok && fast && small;
    }
    return met ? 0 : 1;
}
}

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], kPhaseFlag) == 0)
        return childPhase(argv[2], QFile::decodeName(argv[3]), QFile::decodeName(argv[4]));
    return benchmark();
}
