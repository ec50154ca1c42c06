/*
 * Finds the cause by inspecting the target as it is now, through a chain of checks in which the
 * first match supplies the message. The order matters: each later message assumes that the earlier
 * obstacles have been ruled out.
 */
#include "rdsavefailure.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
// The write goes through a new file beside the target: a folder that takes none refuses the save.
bool folderTakesFiles(const QString& folder)
{
    // Trying it out covers more than permission bits, such as a read-only file system. The probe
    // file is removed when the object goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.fennick-save-XXXXXX"));
    return probe.open();
}
}

QString RdSaveFailure::reason(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (info.isDir())
        return QStringLiteral("该位置已有同名文件夹：%1").arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("目标文件夹不存在：%1").arg(shownFolder);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("目标文件为只读：%1").arg(QDir::toNativeSeparators(info.absoluteFilePath()));
    if (!folderTakesFiles(folder))
        return QStringLiteral("没有写入该文件夹的权限：%1").arg(shownFolder);
    // Reached only when no check matched, so a full disk is offered as a possibility.
    return QStringLiteral("写入文件时出错，磁盘空间可能不足：%1").arg(shownFolder);
}
