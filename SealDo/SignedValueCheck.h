#ifndef SIGNEDVALUECHECK_H
#define SIGNEDVALUECHECK_H

class QByteArray;
class QString;
struct BIT_STRING_s;
struct OCTET_STRING;
struct SESSignature;

// Checks a seal signature value against the file it signs and the certificate it carries.
class SignedValueCheck
{
public:
    SignedValueCheck() = delete;

    // True when dataHash is the SM3 digest of the signed file and the signature verifies over the
    // DER encoding of toSign with the first certificate of toSign's cert.
    static bool verified(SESSignature &value, const QString &signedFile);
    // Base64 text as this system writes it, or the raw bytes that the standard form holds.
    static QByteArray signatureBytes(const BIT_STRING_s &signature);
    // PEM or DER as they are, a bare Base64 text decoded.
    static QByteArray certificateBytes(const OCTET_STRING &cert);

private:
    static bool digestMatches(const BIT_STRING_s &dataHash, const QString &signedFile);
};

#endif
