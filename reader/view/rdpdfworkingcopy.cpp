/*
 * Copies a PDF block by block into a file obtained from WorkRoot, and deletes such copies. The
 * source is opened before the target is created, so an unreadable source leaves nothing to clean
 * up.
 */
#include "rdpdfworkingcopy.h"

#include "rdlog.h"
#include "WorkRoot.h"

#include <QFile>
#include <QFileInfo>

namespace {

const qint64 kChunk = 1 << 20;

bool copyInto(QFile& source, QFile& target)
{
    QByteArray chunk;
    while (!(chunk = source.read(kChunk)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            return false;
    }
    // An empty read means either the end or a failure, so the error state decides. The flush
    // brings out write errors still hidden in the buffer.
    return source.error() == QFileDevice::NoError && target.flush();
}

} // namespace

QString RdPdfWorkingCopy::create(const QString& filePath)
{
    QFile source(filePath);
    if (!QFileInfo(filePath).isFile() || !source.open(QIODevice::ReadOnly)) {
        qCDebug(lcPdf) << "cannot read the PDF file" << filePath;
        return QString();
    }
    // The copy's name keeps ".pdf": the signing state tells a PDF from an OFD package by it.
    const QString copyPath = WorkRoot::createFile(QString(), QFileInfo(filePath).completeBaseName() + QLatin1Char('-'),
                                                  QStringLiteral(".pdf"));
    if (copyPath.isEmpty())
        return QString();
    QFile target(copyPath);
    if (target.open(QIODevice::WriteOnly | QIODevice::Truncate) && copyInto(source, target))
        return copyPath;
    qCDebug(lcPdf) << "cannot write the working copy of" << filePath;
    // Closed before removal, because Windows refuses to delete a file that is open.
    target.close();
    remove(copyPath);
    return QString();
}

void RdPdfWorkingCopy::remove(const QString& copyPath)
{
    if (!copyPath.isEmpty() && WorkRoot::contains(copyPath))
        WorkRoot::removePath(copyPath);
}
