#ifndef TESTSIGNEDVALUE_H
#define TESTSIGNEDVALUE_H

#include "TestIdentity.h"
#include "TestSeal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

class QString;

// How the signature bits hold the SM2 signature: Base64 text as Fennick writes it, or the raw DER
// bytes of the standard form.
enum class SignatureForm { Base64, Raw };
// How the cert member holds the signer's certificate.
enum class CertForm { Pem, Der, Base64, None };

struct TestSignedValueParts
{
    TestSealParts seal;
    TestIdentity signer; // SM2 key and certificate; must be set
    TestKey signingKey;  // null: the signer's own key
    QList<TestCertificate> others; // PEM after the signer's (CertForm::Pem only)
    QByteArray signedFile = defaultSignatureXml();
    // Signed now, in the local-time form the seal engine writes.
    QByteArray timeInfo = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd:hh:mm:ss")).toLatin1();
    QByteArray propertyInfo = "SignedValue.dat";
    long version = 1;
    SignatureForm signatureForm = SignatureForm::Base64;
    CertForm certForm = CertForm::Pem;

    static QByteArray defaultSignatureXml();
};

// DER seal signature values ("SignedValue.dat") made without the seal engine: dataHash is the SM3
// digest of signedFile, signature the SM2 signature (default user ID) over the DER of toSign.
class TestSignedValue
{
public:
    TestSignedValue() = delete;

    // Empty on failure.
    static QByteArray der(const TestSignedValueParts &parts);
    // A signature folder: "Signature.xml" (signedFile), "Seal.esl" and "SignedValue.dat". Answers
    // the path of "SignedValue.dat", or an empty text on failure.
    static QString writeFolder(const QString &folder, const TestSignedValueParts &parts);
    // A value in the version-4 layout of the later standard, which is not this format.
    static QByteArray versionFour();

private:
    static QByteArray certificateMember(const TestSignedValueParts &parts);
};

#endif
