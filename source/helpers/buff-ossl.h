#ifndef FENNICK_HELPERS_BUFF_OSSL_H
#define FENNICK_HELPERS_BUFF_OSSL_H

#include <openssl/bio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A read-only memory stream over len bytes of buf; with len 0, buf names a file opened for
 * reading. NULL on failure. */
BIO *buff_to_bio(const unsigned char *buf, int len);
/* *len = the bytes a memory stream holds and, with out, *out = a new copy of them (free()).
 * 0, or 1 when the stream is missing or empty (outputs unchanged). */
int bio_to_buff(BIO *bio, unsigned char **out, int *len);

#ifdef __cplusplus
}
#endif

#endif
