#ifndef PACKAGEFIXTURE_H
#define PACKAGEFIXTURE_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// OFD packages for tests and benchmarks, made at run time as file texts keyed by their path
// inside the package ("Doc_0/Document.xml").
class PackageFixture
{
public:
    using Files = QMap<QString, QByteArray>;

    PackageFixture() = delete;

    // One package XML file: the declaration and the root element ofd:`root` with the namespace,
    // `attributes` (each behind a blank) and `body`.
    static QByteArray xml(const QString &root, const QString &attributes, const QString &body);
    // An ofd:DocBody naming its Document.xml and, when given, its signature list.
    static QString docBody(const QString &docRoot, const QString &signatures = QString());
    // A Signature.xml whose ofd:SignedInfo holds `signedInfo`, followed by `tail`.
    static QByteArray signatureFile(const QString &signedInfo, const QString &tail = QString());

    // sample.v1.ofd: document information with custom data, common data with page area and
    // resources (declared out of order), a PNG, two pages (mixed text, path and image objects on
    // the first, a Foreground layer on the second) and two signatures with real SM3 check values.
    static Files sampleV1();
    // One document with one page (ID 100, clear of the IDs tests give resources): Doc_0/PublicRes.xml
    // (BaseLoc "Res") holds `resources`, and the page's ofd:Content holds `layers`. No signatures.
    static Files onePage(const QString &resources, const QString &layers);
    // An N-page package: each page has 40 lines of mixed Chinese and Latin text, 20 paths and one
    // image of its own.
    static Files generated(int pages);
    // The package with `seals` seal signatures (Doc_0/Signs/Sign_N/, stamped on page N % pages + 1),
    // each covering every file the package had, with real SM3 check values; their Seal.esl and
    // SignedValue.dat are placeholders for the caller to replace.
    static Files withSeals(Files files, int seals, int pages);

    // The package with a background template page holding `background` (layers), and, when given,
    // a foreground one holding `foreground`, both drawn with every page. Template IDs are 9001 and
    // 9002; their files are Doc_0/Tpls/Tpl_N/Content.xml.
    static Files withTemplates(Files files, const QString &background, const QString &foreground = QString());

    // The same files placed below `folder` ("pkg/" gives "pkg/OFD.xml").
    static Files movedTo(const QString &folder, const Files &files);
    static bool writeFolder(const QString &folder, const Files &files);
    static bool writeZip(const QString &zipPath, const Files &files);
    // Everything below a folder, named relative to it: files with their bytes, folders as "<dir>".
    static Files snapshot(const QString &folder);
    // The bytes of a file, or "<unreadable>".
    static QByteArray readFile(const QString &path);
    // Each name behind `folder` and a "/".
    static QStringList inFolder(const QString &folder, const QStringList &names);
};

#endif
