#ifndef RDMUPDFMESSAGES_H
#define RDMUPDFMESSAGES_H

struct fz_context;

// MuPDF's warnings and errors of this context become debug lines of "fennick.pdf" instead of
// lines on stderr; the callers report what failed, with the file it concerns.
void rdForwardMuPdfMessages(fz_context* ctx);

#endif
