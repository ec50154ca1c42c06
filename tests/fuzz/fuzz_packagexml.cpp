// Package XML: the input replaces one XML file of a sample package (its first byte picks which),
// the package is read with OFDParser, and every page is turned into drawing records.
#include "CT_Layer.h"
#include "Document.h"
#include "OFD.h"
#include "OFDParser.h"
#include "Page.h"
#include "PackageFixture.h"
#include "Pages.h"
#include "fuzzsupport.h"
#include "ofddrawdata.h"
#include "rdofdconverter.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace {
// Filled once at start; each run takes the original bytes from here to restore the file it
// replaced.
PackageFixture::Files sample;
// Follows the sample's iteration order. The seed maker builds its list the same way, so a selector
// byte means the same file in both.
QStringList xmlFiles;

void convertPages(const Document *document)
{
    if (!document || !document->Pages || !document->Pages->PageList)
        return;
    const RdOfdConverter converter(document->IDTable);
    QList<OfdDrawData *> records;
    for (const Page *page : *document->Pages->PageList) {
        if (!page || !page->Layers)
            continue;
        for (const CT_Layer *layer : *page->Layers) {
            for (const CT_Path *path : *layer->PathObject)
                converter.drawCtPath(path, records);
            for (const CT_Image *image : *layer->ImageObject)
                converter.drawCtImage(image, records);
            for (const CT_Text *text : *layer->TextObject)
                converter.drawCtText(text, records);
        }
    }
    // The records of all pages gather in one list that this function owns, so they are freed
    // together at the end.
    qDeleteAll(records);
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(FuzzSupport::scratch() + QLatin1Char('/') + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startGui();
    sample = PackageFixture::sampleV1();
    // The whole package must be on disk first, because a run rewrites just one of its files.
    PackageFixture::writeFolder(FuzzSupport::scratch(), sample);
    for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
        if (it.key().endsWith(QLatin1String(".xml")))
            xmlFiles << it.key();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The modulo makes any first byte valid: with 5 names, byte 7 picks index 2.
    const QString &name = xmlFiles.at(data[0] % xmlFiles.size());
    if (!writeFile(name, QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1))))
        return 0;
    const std::unique_ptr<OFD> root(OFDParser(FuzzSupport::scratch() + QStringLiteral("/OFD.xml")).ofd);
    if (root && root->Documents) {
        for (const Document *document : *root->Documents)
            convertPages(document);
    }
    // Puts the sample's text back, so the next input meets an intact package and a result does not
    // depend on earlier inputs.
    writeFile(name, sample.value(name));
    return 0;
}
