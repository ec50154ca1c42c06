#ifndef TESTSEALSIGNER_H
#define TESTSEALSIGNER_H

#include "TestIdentity.h"

#include <QByteArray>

class CT_SealData;

// An SM2 signer issued by a root of its own, as seal tests sign with, and the blank seal record
// that the seal engine fills.
struct TestSealSigner
{
    TestIdentity root;
    TestIdentity signer;

    // Null identities when the keys could not be made.
    static TestSealSigner make();
    // The signer's key and certificate with the root's certificate, protected by the PIN.
    QByteArray pkcs12(const QByteArray &pin) const;
    static CT_SealData blankRecord();
};

#endif
