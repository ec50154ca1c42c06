/*
 * Checks the two packages of PackageFixture, the fixed sample and the generated one, before other
 * tests build on them. Each package is a map from the path inside the zip to the file's bytes, so
 * the checks work in memory. parse() turns one entry into a DOM document and elements() lists its
 * elements by their full name, prefix included. The signature and page tests then follow
 * references from one XML file to the next and ask the map whether the target is there.
 */
#include "PackageFixture.h"

#include <QtTest>

#include <QDomDocument>

namespace {
using Files = PackageFixture::Files;

QDomDocument parse(const QByteArray &xml)
{
    // The parser is not namespace-aware here, so names stay as written and "ofd:Page" is matched
    // as plain text.
    QDomDocument document;
    // Broken or absent XML gives a null document: its root is null and elements() finds nothing in
    // it, so the caller's own check fails.
    return document.setContent(xml) ? document : QDomDocument();
}

QList<QDomElement> elements(const QDomDocument &document, const QString &name)
{
    QList<QDomElement> found;
    const QDomNodeList nodes = document.elementsByTagName(name);
    for (int i = 0; i < nodes.size(); ++i)
        found << nodes.at(i).toElement();
    return found;
}
}

// The packages other tests stand on: well-formed, "ofd:" names, references that resolve.
class TestPackageFixture : public QObject
{
    Q_OBJECT
private slots:
    void xmlIsWellFormed_data();
    void xmlIsWellFormed();
    void sampleSignaturesPointAtPackageFiles();
    void generatedPagesHaveTheirObjects();
};

void TestPackageFixture::xmlIsWellFormed_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QMap<QString, Files> packages{{QStringLiteral("sample"), PackageFixture::sampleV1()},
                                        {QStringLiteral("generated"), PackageFixture::generated(2)}};
    // One row per XML entry, named by package and path, so a failure tells which file of which
    // package is malformed.
    for (auto package = packages.cbegin(); package != packages.cend(); ++package) {
        for (auto it = package->cbegin(); it != package->cend(); ++it) {
            if (it.key().endsWith(QStringLiteral(".xml")))
                QTest::addRow("%s %s", qPrintable(package.key()), qPrintable(it.key())) << it.value();
        }
    }
}

void TestPackageFixture::xmlIsWellFormed()
{
    QFETCH(QByteArray, xml);
    const QDomDocument document = parse(xml);
    const QDomElement root = document.documentElement();
    QVERIFY(!root.isNull());
    QVERIFY(root.tagName().startsWith(QStringLiteral("ofd:")));
}

void TestPackageFixture::sampleSignaturesPointAtPackageFiles()
{
    const Files files = PackageFixture::sampleV1();
    const QString signs = QStringLiteral("Doc_0/Signs/");
    const QDomDocument list = parse(files.value(signs + QStringLiteral("Signatures.xml")));
    const QList<QDomElement> entries = elements(list, QStringLiteral("ofd:Signature"));
    // The exact count also keeps the loop below from passing on an empty list.
    QCOMPARE(entries.size(), 2);
    for (const QDomElement &entry : entries) {
        // BaseLoc is taken relative to the Signs folder and only its first part is kept:
        // "Sign_0/Signature.xml" would give "Doc_0/Signs/Sign_0/".
        const QString folder = signs + entry.attribute(QStringLiteral("BaseLoc")).section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
        const QDomDocument signature = parse(files.value(folder + QStringLiteral("Signature.xml")));
        QVERIFY(files.contains(folder + elements(signature, QStringLiteral("ofd:SignedValue")).value(0).text()));
        QVERIFY(files.contains(folder + elements(signature, QStringLiteral("ofd:BaseLoc")).value(0).text()));
        const QList<QDomElement> references = elements(signature, QStringLiteral("ofd:Reference"));
        QVERIFY(references.size() >= 3);
        for (const QDomElement &reference : references) {
            // A leading slash means the package root, while the map's keys have none, so
            // "/OFD.xml" has to be looked up as "OFD.xml".
            QVERIFY(files.contains(reference.attribute(QStringLiteral("FileRef")).remove(QRegularExpression(QStringLiteral("^/")))));
            // The size is that of the decoded digest: 32 bytes are 44 characters in base64. A
            // missing CheckValue decodes to 0 bytes and fails.
            QCOMPARE(QByteArray::fromBase64(reference.firstChildElement(QStringLiteral("ofd:CheckValue")).text().toLatin1()).size(), 32);
        }
        const QDomElement stamp = elements(signature, QStringLiteral("ofd:StampAnnot")).value(0);
        QVERIFY(QStringList({QStringLiteral("1"), QStringLiteral("2")}).contains(stamp.attribute(QStringLiteral("PageRef"))));
        // Four values with one blank between each: a second blank would add an empty part and make
        // it five.
        QCOMPARE(stamp.attribute(QStringLiteral("Boundary")).split(QLatin1Char(' ')).size(), 4);
    }
}

void TestPackageFixture::generatedPagesHaveTheirObjects()
{
    const Files files = PackageFixture::generated(3);
    const QDomDocument media = parse(files.value(QStringLiteral("Doc_0/DocumentRes.xml")));
    QCOMPARE(elements(parse(files.value(QStringLiteral("Doc_0/Document.xml"))), QStringLiteral("ofd:Page")).size(), 3);
    for (int page = 0; page < 3; ++page) {
        const QDomDocument content = parse(files.value(QStringLiteral("Doc_0/Pages/Page_%1/Content.xml").arg(page)));
        QCOMPARE(elements(content, QStringLiteral("ofd:TextObject")).size(), 40);
        QCOMPARE(elements(content, QStringLiteral("ofd:PathObject")).size(), 20);
        const QList<QDomElement> images = elements(content, QStringLiteral("ofd:ImageObject"));
        // Must come before first(), which needs a list that is not empty.
        QCOMPARE(images.size(), 1);
        const QString id = images.first().attribute(QStringLiteral("ResourceID"));
        bool listed = false;
        for (const QDomElement &entry : elements(media, QStringLiteral("ofd:MultiMedia"))) {
            // An entry with the right ID is not enough: the media file it names must be in the
            // package too.
            if (entry.attribute(QStringLiteral("ID")) == id)
                listed = files.contains(QStringLiteral("Doc_0/Res/") + entry.firstChildElement(QStringLiteral("ofd:MediaFile")).text());
        }
        QVERIFY(listed);
    }
}

QTEST_GUILESS_MAIN(TestPackageFixture)
#include "tst_ziptool_fixture.moc"
