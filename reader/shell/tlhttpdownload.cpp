/*
 * Splits each download between two threads. Public calls check their input on the caller's thread
 * and emit a sigTo... signal; as this object lives on the worker thread, the matching slot runs
 * there, next to the network manager. An address waits in m_queued until startReply moves it into
 * m_replies, where its record stays until finishReply takes it out, reports the result and frees
 * it. m_lock guards both tables and m_tempDir; it is not recursive, so signals and aborts happen
 * with it released.
 */
#include "tlhttpdownload.h"

#include "rdlog.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

namespace {
// completeDownload cuts this suffix off by its length, so the file of a download record must end
// in it.
const char kTempSuffix[] = ".temp";
// Property that keeps the caller's address on a size query's reply, since the reply's own address
// changes with a redirect.
const char kSizeQueryUrl[] = "TLHttpDownLoadUrl";
}

TLHttpDownLoad::TLHttpDownLoad(QThread *thread, QObject *parent)
    : QObject(parent),
      m_ownThread(nullptr),
      m_manager(new QNetworkAccessManager),
      m_tempDir(QDir::homePath() + QStringLiteral("/downloadtemp"))
{
    // A queued signal can only carry a registered argument type, and sigToDownLoad passes a reply
    // pointer between threads.
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
    // Follows redirects except those that lead from https to plain http.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QThread *worker = thread;
    if (!worker) {
        m_ownThread = new QThread;
        m_ownThread->setObjectName(QStringLiteral("TLHttpDownLoad"));
        m_ownThread->start(QThread::InheritPriority);
        worker = m_ownThread;
    }
    moveToThread(worker);
    // The manager has no parent, so it does not move along with this object, yet it must be used
    // on the thread it lives on.
    m_manager->moveToThread(worker);
    QDir().mkpath(m_tempDir);

    // With automatic connections an emit from another thread is queued to the worker, while one on
    // the worker runs the slot directly.
    connect(this, QOverload<const QString &, const QString &, const QString &>::of(&TLHttpDownLoad::sigToDownLoad),
            this, QOverload<const QString &, const QString &, const QString &>::of(&TLHttpDownLoad::onDownLoad));
    connect(this, QOverload<QNetworkReply *, const QString &>::of(&TLHttpDownLoad::sigToDownLoad), this,
            QOverload<QNetworkReply *, const QString &>::of(&TLHttpDownLoad::onDownLoad));
    connect(this, &TLHttpDownLoad::sigToStopDownLoad, this, &TLHttpDownLoad::onStopDownLoad);
    connect(this, &TLHttpDownLoad::sigToStopAllDownLoad, this, &TLHttpDownLoad::onStopAllDownLoad);
    connect(this, &TLHttpDownLoad::sigToGetUrlSize, this, &TLHttpDownLoad::onGetUrlSize);
}

TLHttpDownLoad::~TLHttpDownLoad()
{
    // The manager and its replies belong to the worker thread: end them there, then join it.
    runOnWorker([this]() {
        // The aborts finish the replies here, which closes their files and frees their records
        // while the manager still exists.
        toClearDownLoadList();
        delete m_manager;
        m_manager = nullptr;
    });
    // A thread passed in by the caller is left running. The own one must have left its event loop
    // before it is deleted.
    if (m_ownThread) {
        m_ownThread->quit();
        m_ownThread->wait();
        delete m_ownThread;
    }
}

int TLHttpDownLoad::downLoad(const QString &url, const QString &name, const QString &path, bool resume)
{
    const QString folder = path.isEmpty() ? tempDir() : path;
    if (!QDir(folder).exists()) {
        qCWarning(lcReader) << "false: TLHttpDownLoad :downLoad (), dir is empty!" << folder;
        return 1;
    }
    QString fileName = name.isEmpty() ? splitUrlToName(url) : name;
    if (!isDownloadableUrl(url) || !isUsableName(fileName)) {
        qCWarning(lcReader) << "TLHttpDownLoad: Invalid url." << url;
        return 3;
    }
    // Without resume the partial file goes, so that appending starts at byte 0. It stays while the
    // address is running, because that download is writing to it.
    if (!resume && !isUrlDownloading(url))
        QFile::remove(tempPath(folder, fileName));
    // From here on a return that queues nothing must release the address, or it would count as
    // running from then on.
    if (!reserveUrl(url)) {
        qCWarning(lcReader) << "TLHttpDownLoad: Url is downloading.";
        return 4;
    }
    if (QFile::exists(finalPath(folder, fileName))) {
        if (resume) {
            // Released before the signal, so that a slot called directly can ask for the same
            // address again.
            releaseUrl(url);
            qCWarning(lcReader) << "TLHttpDownLoad: File is download finished already." << url;
            emit sigFinished(url, 1.0, finalPath(folder, fileName));
            return 5;
        }
        fileName = uniqueName(folder, fileName);
        qCWarning(lcReader) << "TLHttpDownLoad: File is download exist already." << url << "Turn to" << fileName;
    }
    QFile temp(tempPath(folder, fileName));
    // Opened only to find out now whether the file can be written, while the caller can still get
    // a code. Append mode creates a missing file and leaves a partial one as it is.
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Append)) {
        releaseUrl(url);
        return 2;
    }
    temp.close();
    emit sigToDownLoad(url, fileName, folder);
    return 6;
}

int TLHttpDownLoad::downLoad(QNetworkReply *reply, const QString &path)
{
    // The checks on the reply run later on the worker, so 6 says only that it was handed over.
    emit sigToDownLoad(reply, path);
    return 6;
}

// Queued behind an earlier downLoad call from the same thread, so that download has been handled
// when the stop arrives. An address that is not running is ignored.
void TLHttpDownLoad::stopDownLoad(const QString &url)
{
    emit sigToStopDownLoad(url);
}

void TLHttpDownLoad::stopAllDownLoad()
{
    emit sigToStopAllDownLoad();
}

// True means only that the address was accepted; the size follows in sigUrlSize, if the server
// states one.
bool TLHttpDownLoad::getUrlSize(const QString &url)
{
    if (!isDownloadableUrl(url)) {
        qCWarning(lcReader) << "TLHttpDownLoad : Invalid url." << url;
        return false;
    }
    emit sigToGetUrlSize(url);
    return true;
}

// Used where a download names no folder. On failure the former folder stays in force.
bool TLHttpDownLoad::setTempDir(const QString &dir)
{
    // QDir("") is the working directory: an empty name is no folder.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    QMutexLocker locker(&m_lock);
    m_tempDir = dir;
    return true;
}

// "/dd/setup.exe?x=1" gives "setup.exe". Without a question mark indexOf returns -1, and left(-1)
// keeps the whole name. An address ending in a slash gives an empty name, which downLoad refuses
// with 3.
QString TLHttpDownLoad::splitUrlToName(const QString &url)
{
    const QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    return name.left(name.indexOf(QLatin1Char('?')));
}

bool TLHttpDownLoad::isDownLoading(const QString &url)
{
    return isUrlDownloading(url);
}

QString TLHttpDownLoad::downLoadingTempFile(const QString &url)
{
    // Held while the record is read: the worker takes a record out of the table under this lock
    // before it deletes it, so one found here still exists.
    QMutexLocker locker(&m_lock);
    const DownLoadFileInfo *info = runningInfo(url);
    return info ? info->file->fileName() : QString();
}

void TLHttpDownLoad::onDownLoad(const QString &file, const QString &name, const QString &path)
{
    toDownLoad(file, name, path);
}

void TLHttpDownLoad::onDownLoad(QNetworkReply *reply, const QString &path)
{
    // A reply is read where it lives: one of another thread would be read while it is written.
    if (!reply || reply->thread() != thread()) {
        qCWarning(lcReader) << "TLHttpDownLoad: reply of another thread refused";
        return;
    }
    QString name = nameFromReply(reply);
    if (!isUsableName(name))
        return;
    const QString folder = path.isEmpty() ? tempDir() : path;
    if (QFile::exists(finalPath(folder, name))) {
        name = uniqueName(folder, name);
        qCWarning(lcReader) << "TLHttpDownLoad: File is download exist already." << reply->url() << "Turn to" << name;
    }
    const QString url = reply->url().toString();
    // The reply delivers its body from the start, so an old partial file must not stay in front of
    // it.
    if (!isUrlDownloading(url))
        QFile::remove(tempPath(folder, name));
    auto *file = new QFile(tempPath(folder, name));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        delete file;
        return;
    }
    auto *info = new DownLoadFileInfo;
    info->file = file;
    info->reply = reply;
    info->url = url;
    // No range was requested here and the offset stays 0, so there is no restart to check for.
    info->bodyChecked = true;
    // From here on the reply belongs to the record and deleteInfo disposes of it; the returns
    // above leave it alone.
    startReply(info, true);
    // A reply that ended before the connections were made does not signal its end again, so it is
    // finished by hand.
    if (reply->isFinished()) {
        info->file->write(reply->readAll());
        finishReply(reply);
    }
}

// The abort leads through onFinished to finishReply. Once a success status has arrived, the
// partial file is kept and reported with the fraction reached.
void TLHttpDownLoad::onStopDownLoad(const QString &url)
{
    QNetworkReply *reply = nullptr;
    {
        QMutexLocker locker(&m_lock);
        if (const DownLoadFileInfo *info = runningInfo(url))
            reply = info->reply;
    }
    // Unlocked: the abort finishes the reply at once, and that takes the lock again.
    if (reply)
        reply->abort();
}

void TLHttpDownLoad::onStopAllDownLoad()
{
    toClearDownLoadList();
}

void TLHttpDownLoad::onGetUrlSize(const QString &url)
{
    toGetUrlSize(url);
}

void TLHttpDownLoad::onReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    DownLoadFileInfo *info = findInfo(reply);
    if (!info)
        return;
    // Must come before the write: emptying the file later would throw away new bytes.
    checkBodyStart(info);
    info->file->write(reply->readAll());
}

// Only logs; sigError is sent from finishReply, which also knows the HTTP status.
void TLHttpDownLoad::onError(QNetworkReply::NetworkError error)
{
    qCWarning(lcReader) << "TLHttpDownLoad::onError" << error;
}

void TLHttpDownLoad::onDownloadProgress(qint64 received, qint64 total)
{
    if (received == 0)
        return;
    DownLoadFileInfo *info = findInfo(qobject_cast<QNetworkReply *>(sender()));
    if (!info)
        return;
    // May set the offset to 0, which the size below depends on.
    checkBodyStart(info);
    const QString fileName = info->file->fileName();
    emit sigDownloadProgress(info->url, received, total, fileName);
    // An unknown total (-1) gives no expected size.
    if (total <= 0)
        return;
    // A resumed answer counts only its own bytes: 400 on disk and a total of 600 make 1000. With
    // 700 bytes in the file the fraction is then 0.7.
    info->size = total + info->offset;
    emit sigDownLoadPercent(info->url, double(info->file->size()) / double(info->size), fileName);
}

void TLHttpDownLoad::onFinished()
{
    finishReply(qobject_cast<QNetworkReply *>(sender()));
}

void TLHttpDownLoad::onDownloadProgressGetSize(qint64 received, qint64 total)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || received <= 0 || total <= 0)
        return;
    // Disconnected first, because the abort below signals again and would come back to this slot.
    disconnect(reply, nullptr, this, nullptr);
    emit sigUrlSize(reply->property(kSizeQueryUrl).toString(), total);
    reply->abort();
    reply->deleteLater();
}

// Opens the file again on the worker, as the caller's handle was closed, and takes its present
// length as the point to go on from.
void TLHttpDownLoad::toDownLoad(const QString &url, const QString &name, const QString &path)
{
    auto *file = new QFile(tempPath(path, name));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        delete file;
        // startReply will not run for this address, so its reservation has to be dropped here.
        releaseUrl(url);
        return;
    }
    auto *info = new DownLoadFileInfo;
    info->file = file;
    info->offset = file->size();
    info->url = url;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // With 400 bytes on disk the header reads "bytes=400-", the rest from byte 400 on. An empty
    // file asks without a range.
    if (info->offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(info->offset) + '-');
    info->reply = m_manager->get(request);
    startReply(info, false);
}

void TLHttpDownLoad::toGetUrlSize(const QString &url)
{
    // A normal request rather than one for the headers alone; onDownloadProgressGetSize breaks it
    // off as soon as the first bytes bring a total.
    QNetworkReply *reply = m_manager->get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    reply->setProperty(kSizeQueryUrl, url);
    connect(reply, &QNetworkReply::downloadProgress, this, &TLHttpDownLoad::onDownloadProgressGetSize);
    // Frees a reply that ends without ever stating a size; no sigUrlSize is sent then.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void TLHttpDownLoad::startReply(DownLoadFileInfo *info, bool withErrors)
{
    {
        // Both tables change under one lock, so that reserveUrl never finds the address in neither
        // of them.
        QMutexLocker locker(&m_lock);
        m_replies.insert(info->reply, info);
        m_queued.remove(info->url);
    }
    connect(info->reply, &QNetworkReply::downloadProgress, this, &TLHttpDownLoad::onDownloadProgress);
    connect(info->reply, &QNetworkReply::finished, this, &TLHttpDownLoad::onFinished);
    connect(info->reply, &QNetworkReply::readyRead, this, &TLHttpDownLoad::onReadyRead);
    if (withErrors)
        connect(info->reply, &QNetworkReply::errorOccurred, this, &TLHttpDownLoad::onError);
}

void TLHttpDownLoad::finishReply(QNetworkReply *reply)
{
    // Taking the record out makes this run once per download: a further finish of the same reply
    // finds nothing and returns.
    DownLoadFileInfo *info = takeInfo(reply);
    if (!info)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    // A redirect the policy refused ends on its 3xx answer, which is not the file.
    const bool refusedRedirect = reply->error() == QNetworkReply::InsecureRedirectError
        || reply->error() == QNetworkReply::TooManyRedirectsError;
    // No status means that no HTTP answer came at all, for example when the host was not reached;
    // -1 then stands in for the code.
    if (!status.isValid()) {
        // Partial data stays for a later resume.
        emit sigFinished(info->url, -1.0, QString());
        emit sigError(info->url, -1);
    } else if (code < 200 || code > 399 || refusedRedirect) {
        emit sigFinished(info->url, -1.0, QString());
        emit sigError(info->url, code);
        // onReadyRead writes whatever body arrives, an error page too, so this file must not be
        // resumed.
        info->file->remove();
    } else {
        checkBodyStart(info);
        // An abort closes the reply before it finishes: nothing is left to read then.
        if (reply->isOpen())
            info->file->write(reply->readAll());
        completeDownload(info);
    }
    deleteInfo(info);
}

void TLHttpDownLoad::completeDownload(DownLoadFileInfo *info)
{
    const qint64 size = info->file->size();
    // Without a known size, a reply that ended without error is complete.
    const bool known = info->size > 0;
    const bool complete = known ? size >= info->size : info->reply->error() == QNetworkReply::NoError;
    const double fraction = known ? double(size) / double(info->size) : (complete ? 1.0 : 0.0);
    QString fileName = info->file->fileName();
    if (complete) {
        // sizeof counts the closing zero, hence the - 1: five characters go, and "setup.exe.temp"
        // becomes "setup.exe".
        const QString target = fileName.left(fileName.size() - int(sizeof(kTempSuffix) - 1));
        // QFile::rename does not overwrite: if the target has appeared meanwhile, the data stays
        // under the temporary name and that name is reported.
        if (info->file->rename(target))
            fileName = target;
    }
    emit sigFinished(info->url, fraction, fileName);
}

// Runs before the first write of a body, when the status is known. A 206 answer continues the file
// and changes nothing.
void TLHttpDownLoad::checkBodyStart(DownLoadFileInfo *info)
{
    if (info->bodyChecked)
        return;
    info->bodyChecked = true;
    // A server that ignores the range sends the whole file: start the file again.
    const int status = info->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (info->offset > 0 && status == 200) {
        // The file is open for appending, so the next write lands at its new end, byte 0.
        info->file->resize(0);
        info->offset = 0;
    }
}

void TLHttpDownLoad::deleteInfo(DownLoadFileInfo *info)
{
    // Before the abort, whose signals would otherwise reach this object again. The reply is
    // deleted later, not now, because this can run inside a slot that the reply itself called.
    disconnect(info->reply, nullptr, this, nullptr);
    info->reply->abort();
    info->reply->close();
    info->reply->deleteLater();
    info->file->close();
    delete info->file;
    delete info;
}

// Works on a copy of the keys: each abort runs finishReply, which takes the lock and removes its
// entry. The copied pointers last through the loop because deleteInfo only schedules the deletion.
void TLHttpDownLoad::toClearDownLoadList()
{
    QList<QNetworkReply *> replies;
    {
        QMutexLocker locker(&m_lock);
        replies = m_replies.keys();
    }
    for (QNetworkReply *reply : qAsConst(replies))
        reply->abort();
}

bool TLHttpDownLoad::isUrlDownloading(const QString &url)
{
    QMutexLocker locker(&m_lock);
    return m_queued.contains(url) || runningInfo(url);
}

bool TLHttpDownLoad::reserveUrl(const QString &url)
{
    // Checked and marked in one step: two quick calls must not both append to one file.
    QMutexLocker locker(&m_lock);
    if (m_queued.contains(url) || runningInfo(url))
        return false;
    m_queued.insert(url);
    return true;
}

// The table is keyed by reply, so an address is found by walking through it.
TLHttpDownLoad::DownLoadFileInfo *TLHttpDownLoad::runningInfo(const QString &url) const
{
    for (DownLoadFileInfo *info : m_replies) {
        if (info->url == url)
            return info;
    }
    return nullptr;
}

void TLHttpDownLoad::releaseUrl(const QString &url)
{
    QMutexLocker locker(&m_lock);
    m_queued.remove(url);
}

// Callers go on using the record after the unlock: it is deleted on the worker thread, where they
// run themselves.
TLHttpDownLoad::DownLoadFileInfo *TLHttpDownLoad::findInfo(QNetworkReply *reply)
{
    QMutexLocker locker(&m_lock);
    return m_replies.value(reply, nullptr);
}

TLHttpDownLoad::DownLoadFileInfo *TLHttpDownLoad::takeInfo(QNetworkReply *reply)
{
    QMutexLocker locker(&m_lock);
    return m_replies.take(reply);
}

QString TLHttpDownLoad::tempDir()
{
    QMutexLocker locker(&m_lock);
    return m_tempDir;
}

void TLHttpDownLoad::runOnWorker(const std::function<void()> &work)
{
    // A blocking call to the own thread would wait for itself, and a thread that is not running
    // would never take the call; in both cases the work runs right here.
    if (QThread::currentThread() == thread() || !thread()->isRunning())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

bool TLHttpDownLoad::isDownloadableUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    return !url.isEmpty() && parsed.isValid() && !parsed.isLocalFile()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// "." and ".." name folders, so they cannot serve as a file name.
bool TLHttpDownLoad::isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

// An unusable or missing header name falls back to the last part of the reply's address. The
// header is looked up without regard to case.
QString TLHttpDownLoad::nameFromReply(QNetworkReply *reply)
{
    QByteArray disposition;
    for (const QByteArray &header : reply->rawHeaderList()) {
        if (header.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
            disposition = reply->rawHeader(header);
    }
    qCDebug(lcReader) << "TLHttpDownLoad: Content-Disposition" << disposition;
    QString name = QString::fromUtf8(disposition);
    // Leaves the bare name: attachment; filename="a.exe" becomes a.exe.
    name.remove(QStringLiteral("filename=")).remove(QStringLiteral("attachment; ")).remove(QLatin1Char('"'));
    // The server names a file, never a folder: only the part after the last separator counts.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    return isUsableName(name) ? name : splitUrlToName(reply->url().toString());
}

// Puts a random digit before the extension until no finished file has the name: "setup.exe", then
// perhaps "setup7.exe", then "setup73.exe". A name without a dot gets the digit at its end. The
// name grows each round, so earlier candidates do not return.
QString TLHttpDownLoad::uniqueName(const QString &folder, const QString &name)
{
    QString result = name;
    while (QFile::exists(finalPath(folder, result))) {
        const int dot = result.lastIndexOf(QLatin1Char('.'));
        const QString digit = QString::number(QRandomGenerator::global()->bounded(10));
        result = dot < 0 ? result + digit : result.left(dot) + digit + result.mid(dot);
    }
    return result;
}

QString TLHttpDownLoad::finalPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QString TLHttpDownLoad::tempPath(const QString &folder, const QString &name)
{
    return finalPath(folder, name) + QLatin1String(kTempSuffix);
}
