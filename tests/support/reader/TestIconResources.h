#ifndef TESTICONRESOURCES_H
#define TESTICONRESOURCES_H

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for the program's compiled-in pictures: at each resource path a plain dot of its own colour,
// so that a test can tell which path a widget loaded. Registered until the object dies.
class TestIconResources
{
    Q_DISABLE_COPY(TestIconResources)
public:
    TestIconResources();
    ~TestIconResources();

    // path as the widgets name it, such as ":/icons/source/icons/x.png"; an invalid colour picks one.
    void add(const QString& path, const QSize& size, const QColor& color = QColor());
    // The pictures of the side panel and the signature banner.
    void addSignatureUi();
    // Compiles what was added with rcc and registers it; false when that fails.
    bool install();
    // Whether a widget's picture is the one at the resource path.
    static bool isPicture(const QPixmap& shown, const QString& path);

private:
    QTemporaryDir m_dir;
    QStringList m_entries;
    QString m_rccFile;
};

#endif
