/*
 * Writes package files to a temporary folder, parses them into an OFD model and offers shortcuts
 * into its first document. The constructor sets ofd once and the accessors start from it; page()
 * builds on document() and layer() on page(), so a null document or page yields null further down.
 */
#include "ParsedPackage.h"

#include "CT_Layer.h"
#include "CT_Reference.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "Document.h"
#include "OFD.h"
#include "OFDParser.h"
#include "Page.h"
#include "Pages.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

ParsedPackage::ParsedPackage(const PackageFixture::Files &files, const QString &ofdPath) : ofd(nullptr)
{
    // A failed write leaves ofd null. The model outlives the temporary parser and is owned here
    // until the destructor deletes it.
    if (PackageFixture::writeFolder(dir.path(), files))
        ofd = OFDParser(dir.filePath(ofdPath)).ofd;
}

ParsedPackage::~ParsedPackage()
{
    delete ofd;
}

QString ParsedPackage::folder() const
{
    return dir.path();
}

OFD *ParsedPackage::root() const
{
    return ofd;
}

Document *ParsedPackage::document() const
{
    return ofd && !ofd->Documents->isEmpty() ? ofd->Documents->first() : nullptr;
}

Page *ParsedPackage::page(int index) const
{
    const Document *doc = document();
    return doc && doc->Pages ? doc->Pages->PageList->value(index) : nullptr;
}

CT_Layer *ParsedPackage::layer(int page, int index) const
{
    const Page *p = this->page(page);
    // value() gives null for an index that isn't there, so layer(0, 5) on a page with two layers
    // is null.
    return p ? p->Layers->value(index) : nullptr;
}

Signatures *ParsedPackage::signatures() const
{
    return ofd && !ofd->SignatureLists->isEmpty() ? ofd->SignatureLists->first() : nullptr;
}

QStringList ParsedPackage::referencePaths(const CT_Signature *entry)
{
    QStringList paths;
    const Signature *signature = entry->SignatureList->value(0);
    if (!signature || !signature->SignedInfo || !signature->SignedInfo->References)
        return paths;
    for (const CT_Reference *reference : qAsConst(*signature->SignedInfo->References->ReferenceList))
        paths << reference->FileRef.absolutePath;
    return paths;
}
