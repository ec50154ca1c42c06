#ifndef RDPDFFAILURE_H
#define RDPDFFAILURE_H

// Why a PDF file did not open, for the message that tells the user.
enum class RdPdfFailure {
    None,
    WorkingCopy, // the file could not be copied into the working folder
    Damaged,     // MuPDF cannot read it, it has no page, or a page does not render
    Password,    // it opens only with a password other than the empty one
    Certificate  // it is encrypted for certificate holders
};

#endif
