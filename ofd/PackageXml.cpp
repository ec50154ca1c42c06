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

// Markup behind "<!" or "<?" that opens no element: comments, CDATA, declarations, instructions.
const char *skipMarkup(const char *p, const char *end)
{
    if (end - p >= 3 && std::memcmp(p, "!--", 3) == 0)
        return skipPast(p, end, "-->");
    if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
        return skipPast(p, end, "]]>");
    return skipPast(p, end, *p == '?' ? "?>" : ">");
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

// Counts the nesting on the raw text, at memory speed and without building anything. Well-formed
// text nests exactly as counted; other text is left to the parser to refuse.
bool tooDeep(const QByteArray &data)
{
    const char *p = data.constData();
    const char *const end = p + data.size();
    int depth = 0;
    while ((p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)))) && ++p < end) {
        if (*p == '/') {
            --depth;
        } else if (*p == '!' || *p == '?') {
            p = skipMarkup(p, end);
        } else {
            p = tagEnd(p, end);
            if (p == end)
                return false;
            if (p[-1] != '/' && ++depth > PackageXml::kMaxDepth)
                return true;
        }
    }
    return false;
}
}

bool PackageXml::load(const QByteArray &data, QDomDocument &document, QString *error, int *line, int *column)
{
    if (tooDeep(data)) {
        document.clear();
        if (error)
            *error = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxDepth);
        if (line)
            *line = 0;
        if (column)
            *column = 0;
        return false;
    }
    return document.setContent(data, false, error, line, column);
}
