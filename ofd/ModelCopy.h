#ifndef MODELCOPY_H
#define MODELCOPY_H

class CT_DocInfo;
class CT_MultiMedia;
class CT_Path;
class Signatures;

// Deep copies of model parts that two owners would otherwise share: each copy owns all it holds
// and none of them is registered under an ID. Null gives null.
namespace ModelCopy {

CT_DocInfo *docInfo(const CT_DocInfo *info);
// The path with its colours, clips and every other field, its ID included.
CT_Path *path(const CT_Path *path);
CT_MultiMedia *multiMedia(const CT_MultiMedia *media);
// The list with its entries, their signatures and signed information.
Signatures *signatures(const Signatures *list);

}

#endif
