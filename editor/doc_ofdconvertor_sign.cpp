// The converter's members that read an edited document; the rest lives with the reader's signing.
#include "doc_ofdconvertor.h"

#include "docpassage.h"

#include "CT_Signature.h"
#include "Signatures.h"

#include <QDebug>

// Extends the passage's own signature list if it has one, otherwise a new list; the returned
// pointer is that same list, not a copy. The passage must not be null.
Signatures* Doc_OFDConvertor::Sign_into_ofd(DocPassage* passage)
{
    this->passage = passage;
    if (!passage->getSignatures())
        signatures = new Signatures;
    updataSignatures(passage->getSignatures() != nullptr);
    qDebug() << "Sign_into_ofd finished";
    return signatures;
}

void Doc_OFDConvertor::updataSignatures(bool useDocumentList)
{
    qDebug() << "exec buildSignatures";
    if (useDocumentList)
        signatures = passage->getSignatures();
    updataCtSignature();
    qDebug() << "build document finished";
}

void Doc_OFDConvertor::updataCtSignature()
{
    // Counted before the new entry joins the list, so it is a zero-based number: with two entries
    // present the new one goes to /Sign_2/Signature.xml.
    const int k = signatures ? signatures->SignatureEntries->size() : 0;
    passageFolder = passage ? passage->getCurrTempPath() : QString();
    auto entry = std::make_unique<CT_Signature>(QStringLiteral("Seal"), QString(), QString());
    entry->setID(signatures ? nextEntryId(*signatures) : 2);
    entry->setBaseLoc(passageFolder + QStringLiteral("/Doc_0/Signs/temp"),
                      QStringLiteral("/Sign_%1/Signature.xml").arg(k));
    // release() ends the unique_ptr's ownership, so setCtSign receives a plain pointer to an entry
    // that is already complete.
    setCtSign(entry.release());
    qDebug() << "updataCtSignature";
}
