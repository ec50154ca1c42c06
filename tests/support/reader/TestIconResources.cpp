/*
 * Draws placeholder pictures into a temporary folder, lists them in a qrc file and has rcc turn
 * that into a binary resource registered at run time. Adding only collects entries: a path can be
 * loaded only after install has succeeded, so everything has to be added before it.
 */
#include "TestIconResources.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QResource>

namespace {
QImage dot(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), size.height() / 3.0, size.height() / 3.0);
    return image;
}
}

TestIconResources::TestIconResources() = default;

TestIconResources::~TestIconResources()
{
    // The name is set only after a successful registration, so a failed install leaves nothing to
    // undo here.
    if (!m_rccFile.isEmpty())
        QResource::unregisterResource(m_rccFile);
}

void TestIconResources::add(const QString& path, const QSize& size, const QColor& color)
{
    const int n = m_entries.size();
    const QString file = QString("icon%1.png").arg(n);
    // Steps of 67 keep neighbouring hues apart: entry 0 gets 0, entry 1 gets 67 and entry 6 gets
    // 402 % 360 = 42. As 67 and 360 share no factor, a hue comes back only after 360 entries.
    dot(size, color.isValid() ? color : QColor::fromHsv((n * 67) % 360, 200, 210)).save(m_dir.filePath(file));
    // Cutting the leading ":/" fits the alias to the "/" prefix of the qrc file, so
    // ":/icons/a.png" becomes "icons/a.png".
    m_entries.append(QString("<file alias=\"%1\">%2</file>").arg(path.mid(2), file));
}

void TestIconResources::addSignatureUi()
{
    const QString folder = ":/icons/source/icons/";
    for (const char* name : {"icon_thumb_normal", "icon_thumb_press", "icon_signature_normal", "icon_signature_press"})
        add(folder + name + ".png", QSize(24, 24));
    for (const char* name : {"signerror_16", "certify_16", "signature_16"})
        add(folder + name + ".png", QSize(16, 16));
    for (const char* name : {"btn_ret_normal", "btn_ret_press"})
        add(folder + name + ".png", QSize(11, 20));
    for (const char* name : {"signature_1", "signerror_1", "unknown_1", "certify_22", "certify_err_22", "T_1"})
        add(folder + name + ".png", QSize(22, 22));
    for (const char* name : {"lv1_1", "lv2_1", "lv3_1", "lv4_1", "lv_Question_1"})
        add(folder + name + ".png", QSize(26, 22));
    for (const char* name : {"greenbt_n", "greenbt_h", "greenbt_p"})
        add(folder + name + ".png", QSize(70, 24), QColor(59, 183, 119));
}

bool TestIconResources::install()
{
    QFile qrc(m_dir.filePath("icons.qrc"));
    if (!qrc.open(QIODevice::WriteOnly))
        return false;
    qrc.write(QString("<RCC><qresource prefix=\"/\">%1</qresource></RCC>").arg(m_entries.join("")).toUtf8());
    // Closing flushes the text, which rcc reads from another process.
    qrc.close();
    const QString rccFile = m_dir.filePath("icons.rcc");
    if (QProcess::execute(FENNICK_RCC, {"--binary", qrc.fileName(), "-o", rccFile}) != 0
        || !QResource::registerResource(rccFile))
        return false;
    m_rccFile = rccFile;
    return true;
}

bool TestIconResources::isPicture(const QPixmap& shown, const QString& path)
{
    // Null is ruled out first, because two null images compare equal and a missing resource would
    // then match an empty widget.
    return !shown.isNull() && shown.toImage() == QPixmap(path).toImage();
}
