#ifndef PACKAGEXML_H
#define PACKAGEXML_H

#include <QString>

class QByteArray;
class QDomDocument;

// Loads package XML into a DOM, without namespace processing. Files are outside input and Qt's
// DOM builds and frees its tree by recursion, so a file nested deeper than any package needs
// is refused before the DOM is built; so is one with a document type or entity declaration
// (package XML has none, and Qt's reader would expand its entities without bound).
class PackageXml
{
public:
    static constexpr int kMaxDepth = 256;

    PackageXml() = delete;

    // Why the text is refused before any parsing (too deep, a declaration, not UTF-8); empty when
    // a parser may have it.
    static QString refusal(const QByteArray &data);
    // False, with the parser's error text and position where asked for, when the text does not load.
    static bool load(const QByteArray &data, QDomDocument &document, QString *error = nullptr, int *line = nullptr,
                     int *column = nullptr);
};

#endif
