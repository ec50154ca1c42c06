#ifndef HOSTILEPACKAGE_H
#define HOSTILEPACKAGE_H

#include "PackageFixture.h"

#include <QByteArray>

// One-page packages made to exhaust a reader: declarations in the page XML, pictures whose
// pixels do not fit in memory, pages with more objects than any document has.
class HostilePackage
{
public:
    HostilePackage() = delete;

    // A page opening with a document type whose entity text holds 100,000 closing tags, followed
    // by 100,000 nested elements: a depth count that stops the declaration at its first ">" passes it.
    static PackageFixture::Files declarationDepth();
    // One entity of 100,000 characters used 50,000 times.
    static PackageFixture::Files quadraticEntity();
    // An image object whose PNG declares width x height black pixels, drawn in a box of
    // `boxMillimetres` a side. Unless `complete`, the file holds one row only: a few hundred bytes.
    static PackageFixture::Files image(int width, int height, double boxMillimetres, bool complete = false);
    // `count` text objects on the page.
    static PackageFixture::Files manyTexts(int count);
    // `count` image objects without a picture: the lightest objects a page can have.
    static PackageFixture::Files manyEmptyImages(int count);
    // A PNG declaring width x height black grey pixels, with the data of `rows` rows.
    static QByteArray declaredPng(int width, int height, int rows);
};

#endif
