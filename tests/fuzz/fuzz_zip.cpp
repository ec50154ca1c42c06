// Zip extraction of an OFD file into a working folder.
#include "WorkRoot.h"
#include "ZipTool.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::writeScratch(QStringLiteral("input.ofd"), data, size);
    const QString folder = WorkRoot::createFolder(QStringLiteral("fuzz"));
    if (path.isEmpty() || folder.isEmpty())
        return 0;
    ZipTool::extractDir(path, folder);
    WorkRoot::removePath(folder);
    return 0;
}
