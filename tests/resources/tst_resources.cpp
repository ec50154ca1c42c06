/*
 * Checks the pictures, the style sheet and the Chinese translation that are reached through Qt
 * resource paths. One table of icon names and sizes is used in both directions: its entries must
 * load at their size, and the files found in the icon folder must be the ones it names. Other
 * tests compare pictures that must look different, collect the url() references of the style
 * sheet, and look texts up in the translation, first in the translator itself and then through the
 * application. The resources are set up once, before the first test reads a path.
 */
#include "fennickresources.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QtTest>

namespace {
// The closing slash is needed: names are appended as they are, and noIconUnlisted cuts exactly
// this many characters off a found path to get a table name back.
const QString kIcons = QStringLiteral(":/icons/source/icons/");

// Every icon the reader names, at the size it is shown.
const QList<QPair<QString, QSize>> kIconTable = {
    {"Plumeta.png", {34, 37}},
    {"signature_1.png", {22, 22}},
    {"signature_16.png", {16, 16}},
    {"signerror_1.png", {22, 22}},
    {"signerror_16.png", {16, 16}},
    {"certify_22.png", {22, 22}},
    {"certify_16.png", {16, 16}},
    {"certify_err_22.png", {22, 22}},
    {"unknown_1.png", {22, 22}},
    {"unknown.png", {24, 24}},
    {"icon_sign.png", {24, 24}},
    {"icon_no_sign.png", {24, 24}},
    {"T_1.png", {24, 20}},
    {"lv1_1.png", {24, 17}},
    {"lv2_1.png", {24, 17}},
    {"lv3_1.png", {24, 17}},
    {"lv4_1.png", {24, 17}},
    {"lv_Question_1.png", {24, 17}},
    {"cert16.png", {16, 16}},
    {"folder_closed.png", {16, 16}},
    {"radio.png", {16, 16}},
    {"radio_h.png", {16, 16}},
    {"radio_p.png", {16, 16}},
    {"menu_overflow_down.png", {12, 12}},
    {"greenbt_n.png", {70, 24}},
    {"greenbt_h.png", {70, 24}},
    {"greenbt_p.png", {70, 24}},
    {"btn_ret_normal.png", {11, 20}},
    {"btn_ret_press.png", {11, 20}},
    {"icon_thumb_normal.png", {20, 20}},
    {"icon_thumb_press.png", {20, 20}},
    {"icon_signature_normal.png", {20, 20}},
    {"icon_signature_press.png", {20, 20}},
    {"menu/icon_openfile_normal.png", {16, 16}},
    {"menu/icon_save_normal.png", {16, 16}},
    {"menu/icon_saveas_normal.png", {16, 16}},
    {"menu/icon_print_normal.png", {16, 16}},
    {"menu/icon_about_normal.png", {16, 16}},
    {"menu/icon_feedback_normal.png", {16, 16}},
    {"menu/icon_openfile_press.png", {24, 24}},
    {"menu/icon_openfile_disable.png", {24, 24}},
    {"menu/icon_save_press.png", {24, 24}},
    {"menu/icon_save_disable.png", {24, 24}},
    {"menu/icon_seal_press.png", {24, 24}},
    {"menu/icon_seal_disable.png", {24, 24}},
    {"menu/icon_sealset_press.png", {24, 24}},
    {"menu/icon_sealset_disable.png", {24, 24}},
    {"menu/page_up_press.png", {24, 24}},
    {"menu/page_up_disable.png", {24, 24}},
    {"menu/page_down_press.png", {24, 24}},
    {"menu/page_down_disable.png", {24, 24}},
    {"menu/zoom_in_press.png", {24, 24}},
    {"menu/zoom_in_disable.png", {24, 24}},
    {"menu/zoom_out_press.png", {24, 24}},
    {"menu/zoom_out_disable.png", {24, 24}},
};

// Brings pictures to one pixel format, because QImage's == also finds images of different formats
// unequal. A picture that fails to load stays a null image, so callers have to test for that.
QImage iconImage(const QString& name)
{
    return QImage(kIcons + name).convertToFormat(QImage::Format_ARGB32);
}
}

// Qt Test calls the private slots in the order declared here, initTestCase before the others. A
// slot whose name ends in _data fills the rows, and the slot of the same name without _data then
// runs once for each row.
class TestResources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void iconLoads_data();
    void iconLoads();
    void noIconUnlisted();
    void statesDiffer_data();
    void statesDiffer();
    void styleSheet();
    void translation_data();
    void translation();
    void installedTranslation();
};

void TestResources::initTestCase()
{
    // Done before the first test, so the tests below read their paths after both calls; data lost
    // in the second call would show there as pictures that fail to load.
    initFennickResources();
    initFennickResources();  // a second call must not disturb the first
}

void TestResources::iconLoads_data()
{
    // Column names and types must match the QFETCH lines of iconLoads, which finds its values by
    // them.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const auto& icon : kIconTable)
        QTest::newRow(qPrintable(icon.first)) << icon.first << icon.second;
}

void TestResources::iconLoads()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QPixmap pixmap(kIcons + name);
    // Must come before the coverage check: an image without pixels would pass that one, as 0 * 10
    // >= 0.
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), size);

    // Something is drawn: at least a tenth of the picture is visibly covered.
    const QImage image = iconImage(name);
    // A pixel counts as covered when its alpha is above 64 of 255, about a quarter opaque, so
    // faint shadows and soft edges are left out. The comparison adds 0 or 1.
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 64;
    }
    // Multiplying instead of dividing avoids rounding: a 16 x 16 icon has 256 pixels and needs 26
    // covered ones, since 260 >= 256 but 250 is not. The count is printed on failure.
    QVERIFY2(covered * 10 >= image.width() * image.height(), qPrintable(QString::number(covered)));
}

// The reverse of iconLoads: a picture added to the resources without a row in kIconTable fails
// here, as does a row without a picture.
void TestResources::noIconUnlisted()
{
    QSet<QString> listed;
    for (const auto& icon : kIconTable)
        listed.insert(icon.first);
    QSet<QString> found;
    // The flag makes the search go down into menu/; without it the names of that folder would be
    // missing from the found set.
    QDirIterator it(kIcons, QDir::Files, QDirIterator::Subdirectories);
    // A path such as ":/icons/source/icons/menu/page_up_press.png" becomes
    // "menu/page_up_press.png", the spelling the table uses.
    while (it.hasNext())
        found.insert(it.next().mid(kIcons.size()));
    QCOMPARE(found, listed);
}

void TestResources::statesDiffer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Both pictures of a pair have the same size in kIconTable, so a difference found here lies in
    // the pixels and not in the dimensions.
    const QList<QPair<QString, QString>> pairs = {
        {"signature_1.png", "signerror_1.png"},
        {"signature_1.png", "certify_22.png"},
        {"signature_1.png", "unknown_1.png"},
        {"certify_22.png", "certify_err_22.png"},
        {"signature_16.png", "signerror_16.png"},
        {"signature_16.png", "certify_16.png"},
        {"icon_sign.png", "icon_no_sign.png"},
        {"icon_no_sign.png", "unknown.png"},
        {"lv1_1.png", "lv2_1.png"},
        {"lv2_1.png", "lv3_1.png"},
        {"lv3_1.png", "lv4_1.png"},
        {"lv4_1.png", "lv_Question_1.png"},
        {"radio.png", "radio_h.png"},
        {"radio_h.png", "radio_p.png"},
        {"greenbt_n.png", "greenbt_h.png"},
        {"greenbt_h.png", "greenbt_p.png"},
        {"btn_ret_normal.png", "btn_ret_press.png"},
        {"icon_thumb_normal.png", "icon_thumb_press.png"},
        {"icon_signature_normal.png", "icon_signature_press.png"},
        {"icon_thumb_press.png", "icon_signature_press.png"},
        {"menu/icon_openfile_press.png", "menu/icon_openfile_disable.png"},
        {"menu/icon_save_press.png", "menu/icon_save_disable.png"},
        {"menu/icon_seal_press.png", "menu/icon_seal_disable.png"},
        {"menu/icon_sealset_press.png", "menu/icon_sealset_disable.png"},
        {"menu/page_up_press.png", "menu/page_up_disable.png"},
        {"menu/page_down_press.png", "menu/page_down_disable.png"},
        {"menu/zoom_in_press.png", "menu/zoom_in_disable.png"},
        {"menu/zoom_out_press.png", "menu/zoom_out_disable.png"},
        {"menu/page_up_press.png", "menu/page_down_press.png"},
        {"menu/zoom_in_press.png", "menu/zoom_out_press.png"},
        {"menu/icon_openfile_press.png", "menu/icon_save_press.png"},
        {"menu/icon_seal_press.png", "menu/icon_sealset_press.png"},
        {"menu/icon_save_normal.png", "menu/icon_saveas_normal.png"},
        {"menu/icon_about_normal.png", "menu/icon_feedback_normal.png"},
    };
    for (const auto& pair : pairs)
        QTest::newRow(qPrintable(pair.first + " / " + pair.second)) << pair.first << pair.second;
}

void TestResources::statesDiffer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QImage a = iconImage(first);
    const QImage b = iconImage(second);
    // Needed before the comparison: a missing picture is unequal to a loaded one and would
    // otherwise pass as a difference.
    QVERIFY(!a.isNull() && !b.isNull());
    QVERIFY(a != b);
}

void TestResources::styleSheet()
{
    QFile file(QStringLiteral(":/qss/stylesheet.css"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(file.readAll());
    // Shows that the text read is a sheet with tool button rules and not an empty file.
    QVERIFY(sheet.contains(QLatin1String("QToolButton")));

    // Every picture the sheet refers to is compiled in.
    const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    // The pattern takes what stands between "url(" and ")" if it begins with a colon, so
    // url(:/icons/source/icons/radio.png) yields the path alone. A set, because a sheet may name
    // one picture in several rules.
    QSet<QString> images;
    for (auto it = url.globalMatch(sheet); it.hasNext();)
        images.insert(it.next().captured(1));
    // The comparison is exact: a picture newly used in the sheet must be added here, and one no
    // longer used must be taken out.
    const QSet<QString> expected = {kIcons + "radio.png", kIcons + "radio_h.png", kIcons + "radio_p.png"};
    QCOMPARE(images, expected);
    for (const QString& image : images)
        QVERIFY2(!QImage(image).isNull(), qPrintable(image));
}

void TestResources::translation_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("translated");

    QTest::newRow("menu") << "PassageMainWindow" << "Open file" << "" << "打开文件";
    QTest::newRow("tool item") << "PassageMainWindow" << "Insert seal" << "" << "盖章";
    // The context is part of the key. "Open file" has a translation in the main window but none
    // here, and the translator answers an unknown key with a null string, which compares equal to
    // the empty one.
    QTest::newRow("other context") << "RdCenterWidget" << "Open file" << "" << "";
    QTest::newRow("banner") << "RdCenterWidget" << "Signed and all signatures are valid" << ""
                            << "已签名且所有签名都有效";
    QTest::newRow("overlay") << "RdProgressWidget" << "File is loading" << "" << "文件正在加载";
    QTest::newRow("load dialog") << "RdLoadFileDialog" << "File is loading" << "" << "文件正在加载";
    // %1 and %2 must come through unchanged, as they are filled in after the lookup.
    QTest::newRow("place holders") << "RdLeftToolWidget" << "Area:S%1 is on the %2 page" << ""
                                   << "域：S%1位于第%2页";
    QTest::newRow("same text, two contexts") << "RdAddSignature" << "Signature" << "" << "签名";
    // The third column is the disambiguation text, which belongs to the key along with context and
    // source.
    QTest::newRow("disambiguated") << "RdSignTipsWidget" << "Show Signature" << "查看签名" << "查看签名";
    QTest::newRow("plain and disambiguated") << "RdAgreementDialog" << "Agreement" << "" << "许可协议";
    // The Chinese text has no letter A to underline, so the shortcut letter follows in brackets.
    QTest::newRow("mnemonic") << "RdAgreementDialog" << "&Agree" << "" << "同意(&A)";
    // Tags and style are part of the key, so a changed colour or font size in the source text
    // would no longer find this entry.
    QTest::newRow("markup") << "RdAboutDialog"
                            << "<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Reader <b style=\"color:rgb(59, "
                               "183, 120);font-size:16px;\">%1</b></p>"
                            << ""
                            << "<p style=\"color:rgb(120, 120, 120);font-size:14px;\">Fennick <b style=\"color:rgb(59, "
                               "183, 120);font-size:16px;\">%1</b></p>";
    QTest::newRow("certificate field") << "RdCertificateDialog" << "User public key algorithm" << ""
                                       << "使用者公钥算法";
    QTest::newRow("SM2 key") << "RdCertificateDialog" << "National Secret Algorithm%1 (256 Bits)" << ""
                             << "国密算法%1 (256 Bits)";
    // Keys are matched letter for letter, so the misspelling has to stay as long as the
    // translation file carries it.
    QTest::newRow("misspelt source") << "RdBaseDialog" << "Cnacel" << "" << "取消";
}

void TestResources::translation()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    QFETCH(QString, translated);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/linguist/linguist_cn.qm")));
    // The arrays are named variables because translate() gets bare pointers into them, which must
    // stay valid during the call.
    const QByteArray c = context.toUtf8();
    const QByteArray s = source.toUtf8();
    const QByteArray d = comment.toUtf8();
    // An empty comment column goes in as a null pointer, which is also what tr() passes when it is
    // given no disambiguation.
    QCOMPARE(translator.translate(c.constData(), s.constData(), comment.isEmpty() ? nullptr : d.constData()),
             translated);
}

// Loaded the way the program does it, the translation reaches tr() texts of the named class.
void TestResources::installedTranslation()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/linguist/linguist_cn.qm"), QString(), QString(), QString()));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString text = QCoreApplication::translate("PassageMainWindow", "Open file");
    // Taken out before the comparison, because QCOMPARE leaves the function on a mismatch.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, QStringLiteral("打开文件"));
}

// This main creates a GUI application, which the QPixmap in iconLoads needs.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
