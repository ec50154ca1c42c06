/*
 * Converts between byte buffers and OpenSSL memory streams; bytes read back are copied, so they
 * outlive the stream.
 */
#include "buff-ossl.h"

#include "cert-chain-ossl.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

BIO *buff_to_bio(const unsigned char *buf, int len)
{
	return mem_to_bio(buf, len);
}

int bio_to_buff(BIO *bio, unsigned char **out, int *len)
{
	char *data = NULL;
	long size;
	unsigned char *copy;

	if (!bio || !len)
		return 1;
	size = BIO_get_mem_data(bio, &data);
	/* The upper limit keeps the cast to int below exact. */
	if (size <= 0 || size > INT_MAX || !data)
		return 1;
	if (out)
	{
		copy = malloc((size_t)size);
		if (!copy)
			return 1;
		memcpy(copy, data, (size_t)size);
		*out = copy;
	}
	*len = (int)size;
	return 0;
}
