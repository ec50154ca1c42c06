/*
 * Starts with an empty signature list and releases it through Ownership.
 */
#include "Signatures.h"

#include "CT_Signature.h"
#include "Ownership.h"

Signatures::Signatures() : SignatureEntries(new QVector<CT_Signature *>)
{
}

Signatures::~Signatures()
{
    Ownership::deleteList(SignatureEntries);
}
