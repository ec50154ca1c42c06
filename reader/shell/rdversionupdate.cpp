/*
 * Runs an update check as a chain of up to three downloads: the description, the installer, then
 * its signature. checkVersion starts the first; onDownloadFinish moves the chain on, telling the
 * steps apart by m_newVersion and the finished address. parseInfoFile compares the versions and
 * requests the installer, and fetchSignature requests the last file. A check that finds nothing
 * newer, or cannot read the description, ends without a signal.
 */
#include "rdversionupdate.h"

#include "rdinstallercheck.h"
#include "rdlog.h"
#include "rdprivatefolder.h"
#include "rdservicesettings.h"
#include "rdversion.h"
#include "tlhttpdownload.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char kInfoPath[] = "/dd/Quillmark.update.xml";
const char kAppPath[] = "/dd/PellowSetup.exe";
const char kSignatureSuffix[] = ".sig";

// A file left from an earlier run is never taken for a fresh download.
void removeStale(const QString& path)
{
    if (!QFile::exists(path))
        return;
    // Outside the log line: a disabled category evaluates nothing.
    if (!QFile::remove(path))
        qCWarning(lcReader) << "Cannot remove the earlier download" << path;
}

// An unset server stays an empty address instead of a bare path, which is what checkVersion tests
// for.
QString serverPath(const QString& server, const char* path)
{
    return server.isEmpty() ? QString() : server + QLatin1String(path);
}
}

RdVersionUpdate::RdVersionUpdate(QObject* parent)
    : QObject(parent)
    , m_downloader(new TLHttpDownLoad(nullptr, nullptr))
    , m_infoUrl(serverPath(RdServiceSettings::updateAddress(), kInfoPath))
    , m_appUrl(serverPath(RdServiceSettings::updateAddress(), kAppPath))
    , m_currentVersion(RdVersion::getInstance()->getVerNum())
{
    // The downloader lives on its own thread, so results emitted there are queued to this object's
    // thread.
    connect(m_downloader, &TLHttpDownLoad::sigFinished, this, &RdVersionUpdate::onDownloadFinish);
}

RdVersionUpdate::~RdVersionUpdate()
{
    // Blocks until running downloads are aborted and the downloader's thread has ended.
    delete m_downloader;
}

void RdVersionUpdate::checkVersion()
{
    // Back to the first step: while this is false, onDownloadFinish accepts only the description's
    // address.
    m_newVersion = false;
    if (m_infoUrl.isEmpty()) {
        qCDebug(lcReader) << "no update server set: no update check";
        return;
    }
    const QString folder = downloadFolder();
    if (folder.isEmpty())
        return;
    // The download below resumes, so a description left in place would be reported as already
    // complete and its old version compared again.
    removeStale(folder + QLatin1Char('/') + TLHttpDownLoad::splitUrlToName(m_infoUrl));
    m_downloader->downLoad(m_infoUrl, QString(), folder, true);
}

// Expects config > file > version > desp-cn, each as the first child of the one before. A failed
// description download arrives as an empty path, which does not open, so the check ends here.
void RdVersionUpdate::parseInfoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcReader) << "open faile" << path;
        return;
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, false, &message, &line, &column)) {
        qCDebug(lcReader) << QStringLiteral("Parse error at line %1, column %2: %3").arg(line).arg(column).arg(message);
        return;
    }
    // A missing first child gives a null element with an empty tag name, so the one test below
    // covers missing and misnamed levels.
    const QDomElement config = document.documentElement();
    const QDomElement fileElement = config.firstChild().toElement();
    const QDomElement version = fileElement.firstChild().toElement();
    if (config.tagName() != QLatin1String("config") || fileElement.tagName() != QLatin1String("file")
        || version.tagName() != QLatin1String("version"))
        return;
    qCDebug(lcReader) << "update file name" << fileElement.attribute(QStringLiteral("name"));
    m_newVersionNum = version.attribute(QStringLiteral("num"));
    const int announced = versionNumber(m_newVersionNum);
    if (announced <= versionNumber(m_currentVersion))
        return;
    const QDomElement notes = version.firstChild().toElement();
    if (notes.tagName() != QLatin1String("desp-cn"))
        return;
    m_log = notes.text();
    // One folder per version: an installer of an earlier version is never taken as complete.
    const QString parent = downloadFolder();
    const QString folder = parent + QLatin1Char('/') + QString::number(announced);
    if (parent.isEmpty() || !RdPrivateFolder::ensure(folder))
        return;
    // Set first: a complete installer is reported inside downLoad.
    m_newVersion = true;
    m_downloader->downLoad(m_appUrl, QString(), folder, true);
}

QString RdVersionUpdate::downloadFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString folder = cache + QStringLiteral("/app");
    return !cache.isEmpty() && RdPrivateFolder::ensure(folder) ? folder : QString();
}

void RdVersionUpdate::onDownloadFinish(QString url, double percent, QString file)
{
    qCDebug(lcReader) << "download finish" << percent;
    qCDebug(lcReader) << "url:" << url;
    qCDebug(lcReader) << "file path:" << file;
    // Before a newer version is known only the description counts; afterwards only the installer
    // and its signature do.
    if (!m_newVersion) {
        if (url == m_infoUrl)
            parseInfoFile(file);
    } else if (url == m_appUrl) {
        // An empty path means there is no installer to fetch a signature for; the new version is
        // reported all the same.
        if (file.isEmpty())
            emit sigCheckedFinish(m_newVersionNum, m_log, file);
        else
            fetchSignature(file);
    } else if (url == m_appUrl + QLatin1String(kSignatureSuffix) && !m_appPath.isEmpty()) {
        // Copied and cleared before the signal, so the installer is no longer pending when the
        // receivers run. The signature's own result is not looked at: a failed signature download
        // reports the installer too.
        const QString installer = m_appPath;
        m_appPath.clear();
        emit sigCheckedFinish(m_newVersionNum, m_log, installer);
    }
}

void RdVersionUpdate::fetchSignature(const QString& installer)
{
    const QFileInfo info(installer);
    const QString name = RdInstallerCheck::signaturePath(info.fileName());
    // A signature already in the folder would be taken as complete, and the server would not be
    // asked for the current one.
    removeStale(info.absolutePath() + QLatin1Char('/') + name);
    m_appPath = installer;
    const int result = m_downloader->downLoad(m_appUrl + QLatin1String(kSignatureSuffix), name,
                                              info.absolutePath(), true);
    // Nothing was queued: report now; the missing signature stops the start later.
    if (result != 6) {
        m_appPath.clear();
        emit sigCheckedFinish(m_newVersionNum, m_log, installer);
    }
}

int RdVersionUpdate::versionNumber(const QString& version)
{
    return QString(version).remove(QLatin1Char('.')).toInt();
}
