#ifndef FENNICK_PDF_BYTE_RANGE_H
#define FENNICK_PDF_BYTE_RANGE_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the signed byte ranges of the signature field cover its whole revision apart from its
 * Contents: two ranges, the first from the start of the file, the gap between them exactly the hex
 * string of the contents_len bytes of Contents, the second ending at an end-of-file marker inside
 * the file. A signature over less vouches for only part of what the reader shows. */
int fnk_signature_covers_revision(fz_context *ctx, pdf_document *doc, pdf_obj *field, int contents_len);

#ifdef __cplusplus
}
#endif

#endif
