/*
 * Gathers helpers for fonts, text, painting, screens and directories behind one instance created
 * on demand, whose scale factor is computed on construction. Deleting takes two passes: files go
 * while the folders are being listed, parents first, and then the folders go from the end of that
 * list. The desktop size queries use the widest screen, whereas the scale factor starts from the
 * primary one.
 */
#include "rdutility.h"

#include "rdlog.h"
#include "rdurlopener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QUuid>

#include <new>

namespace {
RdUtility* g_instance = nullptr;

const double kDesignWidth = 1920.0;
const double kDesignHeight = 1080.0;

QScreen* screenAt(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen at all, getScreenIndex still gives 0, which is past the end of the empty
    // list; hence the null.
    return index < screens.size() ? screens.at(index) : nullptr;
}

// A mistaken empty path would name the working directory, hence the refusals.
bool mayDeleteInside(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Resolves links and "..", so that the comparison below sees the real place. The result is
    // empty for a path that does not exist.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    if (canonical == QDir::rootPath() || canonical == QDir(QDir::tempPath()).canonicalPath()) {
        qCDebug(lcReader) << "refusing to empty" << folder;
        return false;
    }
    return QFileInfo(canonical).isDir();
}

// Breadth-first: deletes the files and returns the folders, the given one first. Links are deleted,
// never followed, so nothing outside the folder is touched.
QStringList deleteFilesCollectingFolders(const QString& folder)
{
    QStringList folders{folder};
    // The list grows while it is walked, so size() must be read on each turn. A folder a with a/b
    // and a/b/c below it ends as [a, a/b, a/b/c].
    for (int i = 0; i < folders.size(); ++i) {
        // Entries the user cannot both read and write are not listed. They stay, and so do the
        // folders that hold them.
        const QFileInfoList entries = QDir(folders.at(i)).entryInfoList(
            QDir::Dirs | QDir::Files | QDir::Readable | QDir::Writable | QDir::Hidden | QDir::NoDotAndDotDot,
            QDir::Name);
        for (const QFileInfo& entry : entries) {
            // isDir is also true for a link to a folder; the second test sends such a link to
            // remove, which deletes the link and not its target.
            if (entry.isDir() && !entry.isSymLink())
                folders.append(entry.filePath());
            else
                QFile::remove(entry.filePath());
        }
    }
    return folders;
}

// Runs backwards because rmdir refuses a folder that is not empty: a/b/c has to go before a/b. A
// first of 1 spares the top folder, 0 removes it too.
void removeFolders(const QStringList& folders, int first)
{
    for (int i = folders.size() - 1; i >= first; --i)
        QDir().rmdir(folders.at(i));
}

bool isInside(const QString& path, const QString& folder)
{
    const QString inner = QDir::cleanPath(QDir(path).absolutePath());
    const QString outer = QDir::cleanPath(QDir(folder).absolutePath());
    // The added slash keeps siblings apart: /data/ab begins with /data/a but does not lie inside
    // it.
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}
}

RdUtility::RdUtility()
{
    computeScaleFactor();
}

RdUtility* RdUtility::getInstance()
{
    if (!g_instance)
        g_instance = new RdUtility;
    return g_instance;
}

// Pointers from getInstance are invalid afterwards; the next getInstance builds a new object and
// measures the screen again.
void RdUtility::releaseSource()
{
    delete g_instance;
    g_instance = nullptr;
}

QString RdUtility::path(PathType type) const
{
    // Asking has a side effect: RdPath creates the folder when it is missing.
    return RdPath::getInstance()->path(type);
}

double RdUtility::getScaleFactor() const
{
    return m_scaleFactor;
}

void RdUtility::computeScaleFactor()
{
    // Without a primary screen the factor is left as it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        computeScaleFactor(screen->geometry().size());
}

void RdUtility::computeScaleFactor(const QSize& screenSize)
{
    // The smaller ratio, so that a layout made for the design size fits in both directions: 1280
    // by 1024 gives min(0.667, 0.948) = 0.667.
    m_scaleFactor = qMin(screenSize.width() / kDesignWidth, screenSize.height() / kDesignHeight);
}

QFont RdUtility::getFont(int pixelSize, bool bold) const
{
    QFont font;
    // Pixels rather than points, so the size does not depend on the screen's resolution in dots
    // per inch.
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

int RdUtility::calStringWidth(const QFont& font, const QString& text) const
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QString RdUtility::getElideText(const QString& text, QFont font, int width, Qt::TextElideMode mode) const
{
    return QFontMetrics(font).elidedText(text, mode, width);
}

void RdUtility::paintGradientBand(QPainter& painter, const QSize& size, const QColor& top, const QColor& bottom,
                                  const QColor& line) const
{
    const int w = size.width();
    const int h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    // No pen while the band is filled, or it would get an outline; the pen is set again for the
    // line alone.
    painter.setPen(Qt::NoPen);
    // Both ends share one x, so the colour changes only from top to bottom.
    QLinearGradient gradient(w / 2, 0, w / 2, h);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setBrush(gradient);
    painter.drawRect(0, 0, w, h);
    painter.setPen(line);
    painter.drawLine(0, h, w, h);
}

QString RdUtility::uuid() const
{
    // Gives upper-case hex digits in groups of 8, 4, 4, 4 and 12.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void RdUtility::locateFileLocation(const QString& filePath) const
{
    // Opens the folder that holds the file. The folder is taken from the path's text, so the file
    // itself need not exist.
    RdUrlOpener::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

int RdUtility::getScreenIndex() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    int widest = 0;
    for (int i = 1; i < screens.size(); ++i) {
        // Strictly wider, so the first of equals wins: widths 1920, 2560, 2560 give 1.
        if (screens.at(i)->geometry().width() > screens.at(widest)->geometry().width())
            widest = i;
    }
    return widest;
}

QSize RdUtility::getDesktopSize() const
{
    return getDesktopRect().size();
}

QRect RdUtility::getDesktopRect() const
{
    const QScreen* screen = screenAt(getScreenIndex());
    return screen ? screen->geometry() : QRect();
}

QSize RdUtility::getDesktopAvailableSize() const
{
    const QScreen* screen = screenAt(getScreenIndex());
    // Leaves out what the desktop reserves, such as panels, which getDesktopSize includes.
    return screen ? screen->availableGeometry().size() : QSize();
}

// Copies recursively and merges into a target that already exists. The result speaks only for the
// target folder itself: entries that could not be copied do not change it.
bool RdUtility::copyDirectory(const QString& source, const QString& target, bool overwrite) const
{
    // A target inside the source would be copied into itself without end.
    if (isInside(target, source))
        return false;
    const QDir targetDir(target);
    // mkdir makes one level only, so the target's parent must already exist.
    if (!targetDir.exists() && !QDir().mkdir(target))
        return false;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString destination = targetDir.filePath(entry.fileName());
        if (entry.isDir()) {
            copyDirectory(entry.filePath(), destination, overwrite);
            continue;
        }
        if (QFileInfo::exists(destination)) {
            if (!overwrite)
                continue;
            // QFile::copy never replaces an existing file, so the old one has to go first.
            QFile::remove(destination);
        }
        QFile::copy(entry.filePath(), destination);
    }
    return true;
}

void RdUtility::cleanDirectory(const QString& folder) const
{
    if (mayDeleteInside(folder))
        removeFolders(deleteFilesCollectingFolders(folder), 1);
}

void RdUtility::removeDirectory(const QString& folder) const
{
    if (mayDeleteInside(folder))
        removeFolders(deleteFilesCollectingFolders(folder), 0);
}

// Releases raw memory from ::operator new. No destructor runs, so the block must not hold an
// object that needs one.
void RdUtility::deletePtr(void* block) const
{
    ::operator delete(block);
}

void RdUtility::KillAppProcess(const QString&) const
{
}

void RdUtility::setAutoStart(bool) const
{
}
