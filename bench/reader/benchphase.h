#ifndef BENCHPHASE_H
#define BENCHPHASE_H

#include <QList>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <vector>

class OFD;
class RdPkiDelegate;
struct OfdDrawData;

// The argument that makes a benchmark program run one phase: "--phase <name> <file> <result file>".
extern const char kPhaseFlag[];

// What a tab keeps of a whole load of a package through RdParseOfd: every page's records, its seal
// holder and the model; all released, and the working folder removed, with the object.
struct DeliveredLoad
{
    ~DeliveredLoad();

    // Loads the file on the loader's thread until its last page has arrived; the nanoseconds taken.
    qint64 run(const QString& file);

    QList<QList<OfdDrawData*>> records;
    QList<RdPkiDelegate*> holders;
    QSharedPointer<OFD> model;
    QString tempPath;
    QSize firstPageSize;
    qint64 firstPageNs = 0;
};

// Runs this program again for one phase in a fresh process, so that its peak memory is its own, and
// answers the figures it wrote; none when the process failed.
QList<double> runPhase(const char* phase, const QString& file, const QString& resultFile);
// Writes a phase's figures for runPhase; the phase's exit code.
int writeFigures(const QString& figures, const QString& resultFile);
// A message handler that drops debug output.
void quietDebug(QtMsgType type, const QMessageLogContext& context, const QString& message);
double median(std::vector<double> values);

#endif
