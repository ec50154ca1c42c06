#include "p7-pdf-revoke-attr-ossl.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

enum { FNK_DER_HEADER_MAX = 6 };

/* Tag and definite length; the long form has no leading zero byte. Returns the header size. */
static size_t fnk_der_header(unsigned char tag, size_t len, unsigned char *header)
{
	size_t bytes = 0, i;

	header[0] = tag;
	if (len < 128)
	{
		header[1] = (unsigned char)len;
		return 2;
	}
	for (i = len; i; i >>= 8)
		bytes++;
	header[1] = (unsigned char)(0x80 | bytes);
	for (i = 0; i < bytes; i++)
		header[2 + i] = (unsigned char)(len >> (8 * (bytes - 1 - i)));
	return 2 + bytes;
}

/* Writes the header into the end of the FNK_DER_HEADER_MAX bytes of room just before the len bytes
 * it wraps; returns where the element now starts, its whole length in *total. */
static unsigned char *fnk_wrap(unsigned char *room, size_t len, unsigned char tag, size_t *total)
{
	unsigned char header[FNK_DER_HEADER_MAX];
	size_t size = fnk_der_header(tag, len, header);
	unsigned char *start = room + FNK_DER_HEADER_MAX - size;

	memcpy(start, header, size);
	*total = size + len;
	return start;
}

int build_rev_info(const fnk_der_s *items, int count, int kind, fnk_der_s *out)
{
	unsigned char *buf, *seq, *member, *value;
	size_t content = 0, seq_len, member_len, value_len;
	int i;

	if (!out || kind < 0 || kind > 2 || count < 0 || (count > 0 && !items))
		return 1;
	for (i = 0; i < count; i++)
	{
		if (!items[i].data || items[i].len <= 0 || (size_t)items[i].len > INT_MAX - content)
			return 1;
		content += (size_t)items[i].len;
	}
	if (content > INT_MAX - 3 * FNK_DER_HEADER_MAX)
		return 1;
	/* Three headers of room at the front; each wrap writes its header just before what it wraps. */
	buf = malloc(3 * FNK_DER_HEADER_MAX + content);
	if (!buf)
		return 1;
	seq = buf + 3 * FNK_DER_HEADER_MAX;
	for (i = 0; i < count; i++)
	{
		memcpy(seq, items[i].data, (size_t)items[i].len);
		seq += items[i].len;
	}
	seq = fnk_wrap(buf + 2 * FNK_DER_HEADER_MAX, content, 0x30, &seq_len);
	member = fnk_wrap(seq - FNK_DER_HEADER_MAX, seq_len, (unsigned char)(0xA0 + kind), &member_len);
	value = fnk_wrap(member - FNK_DER_HEADER_MAX, member_len, 0x30, &value_len);
	memmove(buf, value, value_len);
	out->data = buf;
	out->len = (int)value_len;
	return 0;
}
