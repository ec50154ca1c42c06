#include "loaderphase.h"

#include "benchfigures.h"
#include "benchphase.h"

#include <QString>

QString loadPhase(const QString& file)
{
    DeliveredLoad delivered;
    const qint64 total = delivered.run(file);
    return QStringLiteral("%1 %2 %3 %4")
        .arg(ms(total))
        .arg(ms(delivered.firstPageNs))
        .arg(peakRssKb())
        .arg(delivered.records.size());
}
