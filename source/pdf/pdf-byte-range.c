#include "pdf-byte-range.h"

#include <ctype.h>
#include <string.h>

/* The end-of-file marker and the line breaks after it are looked for this far back. */
#define FNK_EOF_LOOKBACK 64

static int fnk_read_at(fz_context *ctx, pdf_document *doc, int64_t offset, unsigned char *buf, size_t len)
{
	fz_seek(ctx, doc->file, offset, SEEK_SET);
	return fz_read(ctx, doc->file, buf, len) == len;
}

static int fnk_is_blank(unsigned char c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

/* "<", hex digits (blanks allowed between them) for exactly contents_len bytes, ">". */
static int fnk_gap_is_contents(fz_context *ctx, pdf_document *doc, int64_t start, int64_t end, int contents_len)
{
	unsigned char buf[4096];
	int64_t at, digits = 0;
	size_t n, i;

	if (end - start < 2 || !fnk_read_at(ctx, doc, start, buf, 1) || buf[0] != '<'
		|| !fnk_read_at(ctx, doc, end - 1, buf, 1) || buf[0] != '>')
		return 0;
	for (at = start + 1; at < end - 1; at += (int64_t)n)
	{
		n = end - 1 - at < (int64_t)sizeof(buf) ? (size_t)(end - 1 - at) : sizeof(buf);
		if (!fnk_read_at(ctx, doc, at, buf, n))
			return 0;
		for (i = 0; i < n; i++)
		{
			if (isxdigit(buf[i]))
				digits++;
			else if (!fnk_is_blank(buf[i]))
				return 0;
		}
	}
	return (digits + 1) / 2 == contents_len;
}

static int fnk_ends_revision(fz_context *ctx, pdf_document *doc, int64_t end)
{
	unsigned char buf[FNK_EOF_LOOKBACK];
	int64_t start = end > FNK_EOF_LOOKBACK ? end - FNK_EOF_LOOKBACK : 0;
	size_t n = (size_t)(end - start);

	if (!fnk_read_at(ctx, doc, start, buf, n))
		return 0;
	while (n > 0 && fnk_is_blank(buf[n - 1]))
		n--;
	return n >= 5 && memcmp(buf + n - 5, "%%EOF", 5) == 0;
}

/* The four numbers of a ByteRange of two ranges; 0 for anything else. */
static int fnk_two_ranges(fz_context *ctx, pdf_obj *field, int64_t range[4])
{
	pdf_obj *array = pdf_dict_getp(ctx, field, "V/ByteRange");
	int i;

	if (pdf_array_len(ctx, array) != 4)
		return 0;
	for (i = 0; i < 4; i++)
	{
		pdf_obj *number = pdf_array_get(ctx, array, i);

		if (!pdf_is_int(ctx, number) || (range[i] = pdf_to_int64(ctx, number)) < 0)
			return 0;
	}
	return 1;
}

int fnk_signature_covers_revision(fz_context *ctx, pdf_document *doc, pdf_obj *field, int contents_len)
{
	int64_t range[4];

	if (!ctx || !doc || !field || contents_len <= 0 || !fnk_two_ranges(ctx, field, range))
		return 0;
	/* Offsets and lengths are each below the file size here, so no sum overflows. */
	if (range[0] != 0 || range[1] <= 0 || range[2] <= range[1] || range[2] > doc->file_size
		|| range[3] > doc->file_size - range[2])
		return 0;
	return fnk_gap_is_contents(ctx, doc, range[1], range[2], contents_len)
		&& fnk_ends_revision(ctx, doc, range[2] + range[3]);
}
