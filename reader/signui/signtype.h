#ifndef SIGNTYPE_H
#define SIGNTYPE_H

// The signature state of a document, as the banner shows it.
enum SignType {
    SignedValid = 0,
    SignedInvalid = 1, // at least one signature invalid
    Unsigned = 2,
    CertifiedValid = 3,
    CertifiedInvalid = 4
};

#endif
