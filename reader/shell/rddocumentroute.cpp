/*
 * Tells a PDF from an OFD package by the leading bytes; a file that cannot be opened gives an
 * empty head, which matches no magic and leaves the path to decide.
 */
#include "rddocumentroute.h"

#include <QByteArray>
#include <QFile>

namespace {
const char kPdfMagic[] = "%PDF-";
const char kZipEntryMagic[] = "PK\x03\x04";
const char kZipEndMagic[] = "PK\x05\x06";
}

bool RdDocumentRoute::isPdf(const QString& filePath)
{
    QFile file(filePath);
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
    if (head.startsWith(kPdfMagic))
        return true;
    if (head.startsWith(kZipEntryMagic) || head.startsWith(kZipEndMagic))
        return false;
    return filePath.lastIndexOf(QLatin1String(".pdf")) >= 0;
}
