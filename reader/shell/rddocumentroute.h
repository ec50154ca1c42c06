#ifndef RDDOCUMENTROUTE_H
#define RDDOCUMENTROUTE_H

#include <QString>

// Which road a document takes when it is opened. The file's first bytes decide: "%PDF-" is a PDF and
// a zip header an OFD package; only a file that starts with neither is judged by its path, which
// names a PDF when it contains ".pdf" (case-sensitive).
class RdDocumentRoute
{
public:
    RdDocumentRoute() = delete;

    static bool isPdf(const QString& filePath);
};

#endif
