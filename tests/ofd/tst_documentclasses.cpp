/*
 * Checks the state the document model classes have straight after construction: default values,
 * what null arguments turn into, and how locations are built from path arguments. Null lists
 * become empty ones, while single children such as DocInfo, CommonData and Pages stay null until
 * someone sets them. The last slot checks that outline trees copy by value.
 */
#include "CT_Color.h"
#include "CT_ColorSpace.h"
#include "CT_DocInfo.h"
#include "CT_DrawParam.h"
#include "CT_Font.h"
#include "CT_MultiMedia.h"
#include "CT_OutlineElem.h"
#include "DocBody.h"
#include "Document.h"
#include "ID_Table.h"
#include "OFD.h"
#include "Res.h"

#include <QtTest>

class TestDocumentClasses : public QObject
{
    Q_OBJECT
private slots:
    void docInfo();
    void docBodyLocations_data();
    void docBodyLocations();
    void resource();
    void fontDefaults();
    void drawParamDefaults();
    void colorSpace();
    void packageAndDocument();
    void outlineCopiesDeeply();
};

void TestDocumentClasses::docInfo()
{
    // The final null stands for the custom data, which the object replaces with an empty vector so
    // that readers can loop over it without a null check.
    const CT_DocInfo bare(QString(), "t", "", "", "", "", "", "", "Doc_0\\Cover.png", "", "", nullptr);
    QVERIFY(bare.DocID.isNull());
    QCOMPARE(bare.Title, QString("t"));
    QCOMPARE(bare.Cover.absolutePath, QString("Doc_0/Cover.png"));
    QVERIFY(bare.Cover.relativePath.isNull());
    QVERIFY(bare.CustomDatas && bare.CustomDatas->isEmpty());

    auto *custom = new QVector<QStringList>{{"k", "v"}, {"a", "b"}};
    const CT_DocInfo given("id", "", "", "", "abs", "2021", "2022", "use", "", "maker", "1.0", custom);
    // This compares pointers: the object keeps the very vector it was given and makes no copy.
    QCOMPARE(given.CustomDatas, custom);
    QCOMPARE(given.Abstract, QString("abs"));
    QCOMPARE(given.CreationDate, QString("2021"));
    QCOMPARE(given.ModDate, QString("2022"));
    QCOMPARE(given.DocUsage, QString("use"));
    QCOMPARE(given.Creator, QString("maker"));
    QCOMPARE(given.CreatorVersion, QString("1.0"));
}

void TestDocumentClasses::docBodyLocations_data()
{
    QTest::addColumn<QString>("docRoot");
    QTest::addColumn<QString>("absolute");
    QTest::newRow("bare name") << "Document.xml" << "Document.xml";
    // setDocRoot resolves the path against itself, so Doc_0/ is taken as the folder and put before
    // Doc_0/Document.xml. The text as given remains in relativePath.
    QTest::newRow("folder part doubled") << "Doc_0/Document.xml" << "Doc_0/Doc_0/Document.xml";
}

void TestDocumentClasses::docBodyLocations()
{
    QFETCH(QString, docRoot);
    QFETCH(QString, absolute);
    DocBody body(nullptr);
    QVERIFY(!body.DocInfo);
    body.setDocRoot(docRoot);
    QCOMPARE(body.DocRoot.title, QString("DocRoot"));
    QCOMPARE(body.DocRoot.absolutePath, absolute);
    QCOMPARE(body.DocRoot.relativePath, docRoot);

    // The referring file comes first here and the location second, the reverse of the ST_Loc
    // constructor. The leading slash is dropped and the rest joined to /w/.
    body.setSignatures("/w/OFD.xml", "/Doc_0/Signs/Signatures.xml");
    QCOMPARE(body.Signatures.title, QString("Signatures"));
    QCOMPARE(body.Signatures.absolutePath, QString("/w/Doc_0/Signs/Signatures.xml"));
}

void TestDocumentClasses::resource()
{
    // The argument fills both paths, but the title is "Resource" whatever the path says. The four
    // null lists come back as empty ones.
    const Res res("Res", nullptr, nullptr, nullptr, nullptr);
    QCOMPARE(res.BaseLoc.title, QString("Resource"));
    QCOMPARE(res.BaseLoc.absolutePath, QString("Res"));
    QCOMPARE(res.BaseLoc.relativePath, QString("Res"));
    QVERIFY(res.Fonts->isEmpty() && res.ColorSpaces->isEmpty() && res.DrawParams->isEmpty()
            && res.MultiMedias->isEmpty());

    // A null base location leaves the title null as well, so a resource without a location can be
    // told from one whose location is empty.
    const Res unnamed(QString(), nullptr, nullptr, nullptr, nullptr);
    QVERIFY(unnamed.BaseLoc.title.isNull() && unnamed.BaseLoc.absolutePath.isNull()
            && unnamed.BaseLoc.relativePath.isNull());

    auto *media = new QVector<CT_MultiMedia *>{new CT_MultiMedia};
    auto *fonts = new QVector<CT_Font *>{new CT_Font};
    const Res given("", fonts, nullptr, nullptr, media);
    // The lists passed in are adopted by pointer, together with the objects in them, and must not
    // be freed or reused by the caller.
    QCOMPARE(given.MultiMedias, media);
    QCOMPARE(given.Fonts, fonts);
}

void TestDocumentClasses::fontDefaults()
{
    const CT_Font font;
    QCOMPARE(font.FontName, QString("宋体"));
    QCOMPARE(font.FamilyName, QString("宋体"));
    QCOMPARE(font.Charset, QString("GB18030"));
    QVERIFY(!font.Italic && !font.Bold && !font.Serif && !font.FixedWidth);
    QVERIFY(font.FontFile.isNull());
    // isNull is a data member of the ID, not a call; it stays true until setID is given a table.
    QVERIFY(font.ID.isNull);
}

void TestDocumentClasses::drawParamDefaults()
{
    const CT_DrawParam param;
    QVERIFY(param.ID.isNull && param.Relative.isNull);
    QCOMPARE(param.LineWidth, 0.353);
    QCOMPARE(param.MiterLimit, 3.528);
    // QCOMPARE compares doubles with a relative tolerance, which shrinks to nothing at zero, so
    // this one has to be exact.
    QCOMPARE(param.DashOffset, 0.0);
    QCOMPARE(param.Join, QString("Miter"));
    QCOMPARE(param.Cap, QString("Butt"));
    QCOMPARE(param.DashPattern.name, QString("DashPattern"));
    // The pattern is built from empty text and so holds one empty string. Testing the list for
    // emptiness does not show that no dash pattern was set.
    QCOMPARE(param.DashPattern.values, QStringList{""});
    // Both colours exist as objects even though neither is set. The flags, not the pointers, tell
    // whether the draw parameter defines a colour, and code that assigns a new colour directly has
    // an old object to release.
    QVERIFY(!param.hasFillColor && !param.hasStrokeColor);
    const QList<QPair<CT_Color *, QString>> colours{{param.FillColor, "FillColor"},
                                                   {param.StrokeColor, "StrokeColor"}};
    for (const auto &c : colours) {
        QVERIFY(c.first);
        QCOMPARE(c.first->Value.name, c.second);
        QCOMPARE(c.first->Value.text, QString("0 0 0"));
        QCOMPARE(c.first->Value.values, QStringList({"0", "0", "0"}));
        QCOMPARE(c.first->Alpha, 255);
        QVERIFY(!c.first->hasIndex && c.first->ColorSpace.isNull);
    }
}

void TestDocumentClasses::colorSpace()
{
    const CT_ColorSpace space("RGB", "");
    QCOMPARE(space.Type, QString("RGB"));
    QCOMPARE(space.BitsPerComponent, 8);
    QCOMPARE(space.Profile.title, QString("Profile"));
    // An empty profile is accepted and yields an empty path under the usual title.
    QCOMPARE(space.Profile.absolutePath, QString(""));
    QVERIFY(space.ID.isNull);
}

void TestDocumentClasses::packageAndDocument()
{
    const OFD ofd("", "", "");
    QCOMPARE(ofd.Version, QString(""));
    // The comparison above would also pass for a null string, so this line adds that an empty
    // version stays non-null.
    QVERIFY(!ofd.Version.isNull());
    QCOMPARE(ofd.RootPath.title, QString("RootPath"));
    QVERIFY(ofd.DocBodys->isEmpty() && ofd.Documents->isEmpty() && ofd.SignatureLists->isEmpty());

    const OFD named("C:\\w\\OFD.xml", "1.1", "OFD");
    QCOMPARE(named.RootPath.absolutePath, QString("C:/w/OFD.xml"));
    QCOMPARE(named.Version, QString("1.1"));
    QCOMPARE(named.DocType, QString("OFD"));

    const Document doc("", QString(), "Annot.xml");
    // The titles are set even though the paths are empty or null, unlike the BaseLoc of a Res
    // without a location.
    QCOMPARE(doc.CustomTags.title, QString("CustomTags"));
    QCOMPARE(doc.Extensions.title, QString("Extensions"));
    QCOMPARE(doc.Extensions.absolutePath, QString(""));
    QCOMPARE(doc.Annotations.absolutePath, QString("Annot.xml"));
    // Each document creates its own ID table, so objects can be registered before CommonData and
    // Pages are assigned.
    QVERIFY(doc.IDTable && doc.IDTable->size() == 0);
    QVERIFY(doc.PublicResources->isEmpty() && doc.DocumentResources->isEmpty());
    QVERIFY(!doc.CommonData && !doc.Pages);
}

void TestDocumentClasses::outlineCopiesDeeply()
{
    CT_OutlineElem chapter;
    chapter.Title = QStringLiteral("第一章");
    CT_OutlineElem section;
    section.Title = QStringLiteral("1.1");
    // append stores a copy, so the section has to be added before the chapter itself goes into the
    // root.
    chapter.OutlineElems.append(section);
    CT_OutlineElem root;
    root.OutlineElems.append(chapter);

    CT_OutlineElem copy = root;
    // The change is made two levels down, so a copy that shared its children at either level would
    // show up in root.
    copy.OutlineElems[0].OutlineElems[0].Title = QStringLiteral("changed");
    QCOMPARE(root.OutlineElems[0].OutlineElems[0].Title, QString("1.1"));
    QVERIFY(copy.Title.isNull());
    // Count stays 0 although the copy has one child: it is a separate value and not derived from
    // the list.
    QCOMPARE(copy.Count, 0);
    QVERIFY(!copy.Expanded);
}

QTEST_APPLESS_MAIN(TestDocumentClasses)
#include "tst_documentclasses.moc"
