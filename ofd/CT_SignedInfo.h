#ifndef CT_SIGNEDINFO_H
#define CT_SIGNEDINFO_H

#include <QString>

class CT_Provider;
class CT_Seal;
class CT_StampAnnot;
class References;

// What a signature covers: provider, method, time, checked files, stamp annotation and seal file.
class CT_SignedInfo
{
public:
    CT_SignedInfo(const QString &signatureMethod, const QString &signatureDateTime);
    ~CT_SignedInfo();

    void setSignatureMethod(const QString &method);
    void setSignatureDateTime(const QString &dateTime);
    // Each refuses null and releases the child it replaces.
    void setProvider(CT_Provider *provider);
    void setReferences(::References *references);
    void setStampAnnot(CT_StampAnnot *stampAnnot);
    void setSeal(CT_Seal *seal);

    // Turns every "T" of the stored time into a blank, in place, and answers the result.
    QString getSignatureDateTime();

    CT_Provider *Provider; // owned
    QString SignatureMethod;
    QString SignatureDateTime;
    ::References *References; // owned
    CT_StampAnnot *StampAnnot; // owned
    CT_Seal *Seal; // owned

private:
    Q_DISABLE_COPY(CT_SignedInfo)
};

#endif
