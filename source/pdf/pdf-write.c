#include "pdf-write.h"

#include "pdf-safe.h"

#include "helpers/download.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The file's mode for the signed copy: the destination's when it exists, else the source's. */
static mode_t fnk_copy_mode(const char *src, const char *dst)
{
	struct stat st;

	if (stat(dst, &st) == 0 || stat(src, &st) == 0)
		return st.st_mode & 07777;
	return 0644;
}

/* A new empty file beside dst with the mode the result is to have; its path goes into temp. */
static void fnk_make_temp(fz_context *ctx, const char *src, const char *dst, char *temp, size_t size)
{
	int fd, ok;

	if ((size_t)snprintf(temp, size, "%s.sign-XXXXXX", dst) >= size)
		fz_throw(ctx, FZ_ERROR_GENERIC, "destination path too long");
	if ((fd = mkstemp(temp)) < 0)
	{
		temp[0] = 0;
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot create a file beside %s: %s", dst, strerror(errno));
	}
	ok = fchmod(fd, fnk_copy_mode(src, dst)) == 0;
	ok = close(fd) == 0 && ok;
	if (!ok)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot prepare %s: %s", temp, strerror(errno));
}

void fnk_save_beside(fz_context *ctx, pdf_document *doc, const char *src, const char *dst,
	const pdf_write_options *opts)
{
	char temp[FNK_PATH_SIZE] = "";

	fz_try(ctx)
	{
		/* Appending to a file that does not hold the document's bytes, the library copies them first. */
		fnk_make_temp(ctx, src, dst, temp, sizeof(temp));
		pdf_save_document(ctx, doc, temp, opts);
		if (rename(temp, dst) != 0)
			fz_throw(ctx, FZ_ERROR_GENERIC, "cannot replace %s: %s", dst, strerror(errno));
		temp[0] = 0;
	}
	fz_always(ctx)
	{
		if (temp[0])
			unlink(temp);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void fnk_signing_options(fz_context *ctx, pdf_document *doc, fnk_sig_widget *existing, pdf_write_options *opts)
{
	*opts = pdf_default_write_options;
	opts->do_compress = 1;
	opts->do_incremental = pdf_can_be_saved_incrementally(ctx, doc);
	if (!opts->do_incremental && existing)
		fz_throw(ctx, FZ_ERROR_GENERIC, "the file cannot be appended to: saving it whole would break its signatures");
}
