#ifndef TESTSEALVERSIONFOUR_H
#define TESTSEALVERSIONFOUR_H

#include <QByteArray>

// Well-formed seals and seal signature values of the later standard's version 4, which the seal
// engine does not read: encoded by the crypto library's ASN.1 templates of that layout (GeneralizedTime
// dates, a certificate-list type, the maker's and signer's certificates beside the signed parts).
class TestSealVersionFour
{
public:
    TestSealVersionFour() = delete;

    // Empty on failure.
    static QByteArray seal();
    static QByteArray signedValue();
};

#endif
