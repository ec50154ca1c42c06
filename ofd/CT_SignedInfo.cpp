/*
 * Gathers the parts of a signature's description and owns its four child objects. Method and time
 * are demanded at construction, while the children start null and are attached afterwards in any
 * order. The child setters reject null before touching the held object, so a child can be replaced
 * through them but not removed.
 */
#include "CT_SignedInfo.h"

#include "CT_Provider.h"
#include "CT_Seal.h"
#include "CT_StampAnnot.h"
#include "InvalidValueException.h"
#include "Ownership.h"
#include "References.h"

CT_SignedInfo::CT_SignedInfo(const QString &signatureMethod, const QString &signatureDateTime)
    : Provider(nullptr),
      SignatureMethod(""),
      SignatureDateTime(""),
      References(nullptr),
      StampAnnot(nullptr),
      Seal(nullptr)
{
    // If one of these setters throws, the destructor does not run; nothing leaks, because no child
    // is attached yet.
    setSignatureMethod(signatureMethod);
    setSignatureDateTime(signatureDateTime);
}

CT_SignedInfo::~CT_SignedInfo()
{
    delete Provider;
    delete References;
    delete StampAnnot;
    delete Seal;
}

void CT_SignedInfo::setSignatureMethod(const QString &method)
{
    if (method.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in SignatureMethod in CT_SignedInfo: null pointer"));
    SignatureMethod = method;
}

void CT_SignedInfo::setSignatureDateTime(const QString &dateTime)
{
    if (dateTime.isNull())
        throw InvalidValueException(
            QStringLiteral("Invalid Value in SignatureDateTime in CT_SignedInfo: null pointer"));
    SignatureDateTime = dateTime;
}

void CT_SignedInfo::setProvider(CT_Provider *provider)
{
    if (!provider)
        throw InvalidValueException(QStringLiteral("Invalid Value in CT_Provider in CT_SignedInfo: null pointer"));
    // From here on the provider belongs to this object, so the caller must neither delete it nor
    // attach it elsewhere.
    Ownership::replaceChild(Provider, provider);
}

// The leading :: is needed because the member References hides the class of the same name inside
// this class.
void CT_SignedInfo::setReferences(::References *references)
{
    if (!references)
        throw InvalidValueException(QStringLiteral("Invalid Value in References in CT_SignedInfo: null pointer"));
    Ownership::replaceChild(References, references);
}

void CT_SignedInfo::setStampAnnot(CT_StampAnnot *stampAnnot)
{
    if (!stampAnnot)
        throw InvalidValueException(QStringLiteral("Invalid Value in CT_StampAnnot in CT_SignedInfo: null pointer"));
    Ownership::replaceChild(StampAnnot, stampAnnot);
}

void CT_SignedInfo::setSeal(CT_Seal *seal)
{
    if (!seal)
        throw InvalidValueException(QStringLiteral("Invalid Value in SEAL in CT_SignedInfo: null pointer"));
    Ownership::replaceChild(Seal, seal);
}

QString CT_SignedInfo::getSignatureDateTime()
{
    // The field itself changes, "10T20" to "10 20", so code that needs the stored form must read
    // SignatureDateTime before the first call.
    SignatureDateTime.replace(QLatin1Char('T'), QLatin1Char(' '));
    return SignatureDateTime;
}
