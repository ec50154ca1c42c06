#ifndef CERTDETAILFILLER_H
#define CERTDETAILFILLER_H

#include "CertDetailInfo.h"

#include <openssl/x509.h>

#include <string>

// Fills a CertDetailInfo_st from one certificate, every text under the two-pass store rule.
class CertDetailFiller
{
public:
    CertDetailFiller(X509 *cert, CertDetailInfo_st *info);
    CertDetailFiller(const CertDetailFiller &) = delete;
    CertDetailFiller &operator=(const CertDetailFiller &) = delete;

    void fill();

    // Copies the text and its NUL when the field has a buffer larger than the text; the size
    // becomes the text length + 1 in any case (a text too long for an int size is not stored).
    static void store(DataVal_st &field, const std::string &text);

private:
    void names();
    void validity();
    void signature();
    void key();
    void extensions();
    void extension(X509_EXTENSION *extension);
    void extendedKeyUsages(X509_EXTENSION *extension);
    void thumbprints();

    X509 *cert;
    CertDetailInfo_st *info;
};

#endif
