#ifndef RDUTILITY_H
#define RDUTILITY_H

#include "rdpath.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// Small services of the reader shell: folders, screen scale and geometry, fonts and text widths,
// identifiers and folder copies. One instance per process, used from the GUI thread only.
class QPainter;

class RdUtility
{
public:
    static RdUtility* getInstance();
    static void releaseSource();

    QString path(PathType type) const;

    double getScaleFactor() const;
    // From the primary screen; a process without screens keeps the factor it has.
    void computeScaleFactor();
    // Relative to a 1920 x 1080 screen, the smaller of the two ratios.
    void computeScaleFactor(const QSize& screenSize);

    QFont getFont(int pixelSize, bool bold) const;
    int calStringWidth(const QFont& font, const QString& text) const;
    QString getElideText(const QString& text, QFont font, int width, Qt::TextElideMode mode) const;
    // The look of the tab's strips: a top-to-bottom gradient over size, a line along the bottom edge.
    void paintGradientBand(QPainter& painter, const QSize& size, const QColor& top, const QColor& bottom,
                           const QColor& line) const;
    // 36 upper-case characters in groups of 8-4-4-4-12, without braces.
    QString uuid() const;
    // Shows the folder that holds the file in the desktop's file manager.
    void locateFileLocation(const QString& filePath) const;

    // The widest screen, the first of equally wide ones.
    int getScreenIndex() const;
    QSize getDesktopSize() const;
    QRect getDesktopRect() const;
    QSize getDesktopAvailableSize() const;

    // False when the target folder cannot be created or lies inside the source.
    bool copyDirectory(const QString& source, const QString& target, bool overwrite) const;
    // Empties the folder and keeps it. Refuses "", "/" and the system temporary folder.
    void cleanDirectory(const QString& folder) const;
    // Deletes the folder with everything in it. Refuses "", "/" and the system temporary folder.
    void removeDirectory(const QString& folder) const;

    // Releases a block from operator new without running a destructor.
    void deletePtr(void* block) const;
    // Kept for callers written for other desktops; there is nothing to do on Linux.
    void KillAppProcess(const QString& name) const;
    void setAutoStart(bool enable) const;

private:
    RdUtility();
    Q_DISABLE_COPY(RdUtility)

    double m_scaleFactor = 1.0;
};

#endif
