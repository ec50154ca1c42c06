/*
 * Copies parts of the model so that source and copy can be changed and destroyed independently.
 * Parts held by pointer are rebuilt one level at a time: a signature list copies its entries,
 * which copy their signatures, which copy their signed information and references. Absent parts
 * stay absent, and null list entries keep their place, so positions in a copy match those in the
 * source.
 */
#include "ModelCopy.h"

#include "CT_Color.h"
#include "CT_DocInfo.h"
#include "CT_MultiMedia.h"
#include "CT_Path.h"
#include "CT_Provider.h"
#include "CT_Reference.h"
#include "CT_Seal.h"
#include "CT_Signature.h"
#include "CT_SignedInfo.h"
#include "CT_StampAnnot.h"
#include "Ownership.h"
#include "References.h"
#include "Signature.h"
#include "Signatures.h"

namespace {
CT_Color *colorCopy(const CT_Color *color)
{
    return color ? new CT_Color(*color) : nullptr;
}

References *referencesCopy(const References *references)
{
    // The source and its list must not be null; signedInfoCopy() checks the former before calling.
    auto *copy = new References;
    copy->CheckMethod = references->CheckMethod;
    // A null reference is copied as null to keep the later ones at their index.
    for (const CT_Reference *reference : qAsConst(*references->ReferenceList))
        copy->ReferenceList->append(reference ? new CT_Reference(*reference) : nullptr);
    return copy;
}

CT_SignedInfo *signedInfoCopy(const CT_SignedInfo *info)
{
    // The constructor arguments are only placeholders, as the fields are assigned directly below.
    auto *copy = new CT_SignedInfo(QString(""), QString(""));
    // The setters refuse null values and parts: what the original lacks stays absent.
    copy->SignatureMethod = info->SignatureMethod;
    copy->SignatureDateTime = info->SignatureDateTime;
    copy->Provider = info->Provider ? new CT_Provider(*info->Provider) : nullptr;
    copy->References = info->References ? referencesCopy(info->References) : nullptr;
    copy->StampAnnot = info->StampAnnot ? new CT_StampAnnot(*info->StampAnnot) : nullptr;
    copy->Seal = info->Seal ? new CT_Seal(*info->Seal) : nullptr;
    return copy;
}

Signature *signatureCopy(const Signature *signature)
{
    if (!signature)
        return nullptr;
    auto *copy = new Signature(QString());
    copy->SignedValue = signature->SignedValue;
    // The setter is skipped when there is no signed information, since it refuses null.
    if (signature->SignedInfo)
        copy->setSignedInfo(signedInfoCopy(signature->SignedInfo));
    return copy;
}

CT_Signature *entryCopy(const CT_Signature *entry)
{
    if (!entry)
        return nullptr;
    auto *copy = new CT_Signature(entry->Type, QString(), QString());
    copy->ID = entry->ID;
    copy->BaseLoc = entry->BaseLoc;
    // A null list is not the same as an empty one, so the list the new entry came with is freed
    // and the pointer cleared.
    if (!entry->SignatureList) {
        Ownership::deleteList(copy->SignatureList);
        copy->SignatureList = nullptr;
        return copy;
    }
    auto *list = new QVector<Signature *>;
    for (const Signature *signature : qAsConst(*entry->SignatureList))
        list->append(signatureCopy(signature));
    copy->setSignatureList(list);
    return copy;
}
}

namespace ModelCopy {

CT_DocInfo *docInfo(const CT_DocInfo *info)
{
    if (!info)
        return nullptr;
    // Stands in for the one text argument that is not taken from the source; Cover is assigned as
    // a whole field afterwards.
    const QString none;
    // CustomDatas is held by pointer, so the copy gets its own vector; without it both objects
    // would free the same one.
    auto *copy = new CT_DocInfo(info->DocID, info->Title, info->Author, info->Subject, info->Abstract,
                                info->CreationDate, info->ModDate, info->DocUsage, none, info->Creator,
                                info->CreatorVersion,
                                info->CustomDatas ? new QVector<QStringList>(*info->CustomDatas) : nullptr);
    copy->Cover = info->Cover;
    return copy;
}

CT_Path *path(const CT_Path *path)
{
    if (!path)
        return nullptr;
    auto *copy = new CT_Path(path->AbbreviatedData, path->Stroke, path->Fill, path->Rule);
    copy->ID = path->ID;
    copy->Boundary = path->Boundary;
    copy->Name = path->Name;
    copy->Visible = path->Visible;
    copy->CTM = path->CTM;
    copy->DrawParam = path->DrawParam;
    copy->LineWidth = path->LineWidth;
    copy->Cap = path->Cap;
    copy->Join = path->Join;
    copy->MiterLimit = path->MiterLimit;
    copy->DashOffset = path->DashOffset;
    copy->DashPattern = path->DashPattern;
    copy->Alpha = path->Alpha;
    // Each path owns its colours, so they are duplicated rather than shared; a missing colour is
    // passed on as null.
    copy->setFillColor(colorCopy(path->FillColor));
    copy->setStrokeColor(colorCopy(path->StrokeColor));
    copy->Clips = path->Clips;
    return copy;
}

CT_MultiMedia *multiMedia(const CT_MultiMedia *media)
{
    return media ? new CT_MultiMedia(*media) : nullptr;
}

Signatures *signatures(const Signatures *list)
{
    if (!list)
        return nullptr;
    auto *copy = new Signatures;
    copy->MaxSignId = list->MaxSignId;
    // entryCopy() returns null for a null entry, so the copy has as many entries as the source.
    for (const CT_Signature *entry : qAsConst(*list->SignatureEntries))
        copy->SignatureEntries->append(entryCopy(entry));
    return copy;
}

}
