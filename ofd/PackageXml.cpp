#include "PackageXml.h"

#include <QByteArray>
#include <QDomDocument>

#include <algorithm>
#include <cstring>

namespace {
// Just behind the first `terminator` at or after p; `end` when there is none.
const char *skipPast(const char *p, const char *end, const char *terminator)
{
    const char *found = std::search(p, end, terminator, terminator + std::strlen(terminator));
    return found == end ? end : found + std::strlen(terminator);
}

// Markup behind "<!" or "<?" that opens no element: comments, CDATA and instructions, each to its
// own end. Null for any other "<!" (a document type or entity declaration), which is refused.
const char *skipMarkup(const char *p, const char *end)
{
    if (*p == '?')
        return skipPast(p, end, "?>");
    if (end - p >= 3 && std::memcmp(p, "!--", 3) == 0)
        return skipPast(p, end, "-->");
    if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
        return skipPast(p, end, "]]>");
    return nullptr;
}

// The ">" that closes the tag at p, quoted attribute values skipped; `end` when there is none.
const char *tagEnd(const char *p, const char *end)
{
    for (; p < end && *p != '>'; ++p) {
        if (*p == '"' || *p == '\'') {
            p = static_cast<const char *>(std::memchr(p + 1, *p, size_t(end - p - 1)));
            if (!p)
                return end;
        }
    }
    return p;
}
}

// The nesting is counted at memory speed without building anything: well-formed text nests
// exactly as counted, other text is left to the parser to refuse. Package XML never declares a document type, and
// Qt's reader expands entities without bound, so any declaration is refused. Text with a zero
// byte is never well-formed UTF-8 XML; refusing it keeps UTF-16 text from passing the scan unseen.
QString PackageXml::refusal(const QByteArray &data)
{
    const char *p = data.constData();
    const char *const end = p + data.size();
    if (std::memchr(p, '\0', size_t(data.size())))
        return QStringLiteral("a zero byte in the text");
    int depth = 0;
    while ((p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)))) && ++p < end) {
        if (*p == '/') {
            --depth;
        } else if (*p == '!' || *p == '?') {
            p = skipMarkup(p, end);
            if (!p)
                return QStringLiteral("a document type or entity declaration");
        } else {
            p = tagEnd(p, end);
            if (p == end)
                return QString();
            if (p[-1] != '/' && ++depth > kMaxDepth)
                return QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth);
        }
    }
    return QString();
}

bool PackageXml::load(const QByteArray &data, QDomDocument &document, QString *error, int *line, int *column)
{
    const QString refused = refusal(data);
    if (!refused.isEmpty()) {
        document.clear();
        if (error)
            *error = refused;
        if (line)
            *line = 0;
        if (column)
            *column = 0;
        return false;
    }
    return document.setContent(data, false, error, line, column);
}
