/*
 * Saves documents by way of a temporary file next to the destination and sets up new encryption
 * for them. A save creates that file, has fnk_save_document write it and renames it over the
 * destination. When a new encryption method is asked for, a crypt record is made first, an Encrypt
 * dictionary is derived from it, and both are swapped into the document for the length of the
 * write. The file ID is settled before the record, which is made from it. Signing saves get their
 * options here too, with the choice between appending and rewriting.
 */
#include "pdf-write.h"

#include "pdf-crypt.h"
#include "pdf-safe.h"

#include "helpers/download.h"

#include <openssl/rand.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The file's mode for the signed copy: the destination's when it exists, else the source's. */
static mode_t fnk_copy_mode(const char *src, const char *dst)
{
	struct stat st;

	/* The mask drops the file type bits: an st_mode of 0100640 gives 0640. The default below
	   serves when neither file can be examined. */
	if (stat(dst, &st) == 0 || stat(src, &st) == 0)
		return st.st_mode & 07777;
	return 0644;
}

/* A new empty file beside dst with the mode the result is to have; its path goes into temp. */
static void fnk_make_temp(fz_context *ctx, const char *src, const char *dst, char *temp, size_t size)
{
	int fd, ok;

	/* The file goes into dst's own directory, so that the later rename stays within one file
	   system. snprintf returns the length it wanted to write, so a path that was cut shows as a
	   result of size or more. */
	if ((size_t)snprintf(temp, size, "%s.sign-XXXXXX", dst) >= size)
		fz_throw(ctx, FZ_ERROR_GENERIC, "destination path too long");
	if ((fd = mkstemp(temp)) < 0)
	{
		/* mkstemp made no file, so the path is emptied to keep the caller from unlinking that
		   name. */
		temp[0] = 0;
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot create a file beside %s: %s", dst, strerror(errno));
	}
	/* mkstemp creates its file with mode 0600; without this step the result would become private
	   to its owner after the rename. */
	ok = fchmod(fd, fnk_copy_mode(src, dst)) == 0;
	ok = close(fd) == 0 && ok;
	/* temp stays set on this failure, so that the caller's clean-up removes the file. */
	if (!ok)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot prepare %s: %s", temp, strerror(errno));
}

static void fnk_save_beside_as(fz_context *ctx, pdf_document *doc, const char *src, const char *dst,
	const fnk_write_options *opts)
{
	/* A non-empty temp stands for a file that still has to be removed; it is emptied once the
	   rename has succeeded. */
	char temp[FNK_PATH_SIZE] = "";

	fz_try(ctx)
	{
		/* Appending to a file that does not hold the document's bytes, the library copies them first. */
		fnk_make_temp(ctx, src, dst, temp, sizeof(temp));
		fnk_save_document(ctx, doc, temp, opts);
		/* rename swaps the file in one step, so others see either the old dst or the new one. When
		   dst is also src, the open document goes on reading the old file, which lives until its
		   stream is closed. */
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

void fnk_save_beside(fz_context *ctx, pdf_document *doc, const char *src, const char *dst,
	const pdf_write_options *opts)
{
	/* The last two values matter only when opts asks for a new encryption: it then covers the
	   metadata and uses the Standard handler. */
	fnk_write_options options = {*opts, 1, NULL};

	fnk_save_beside_as(ctx, doc, src, dst, &options);
}

void fnk_signing_options(fz_context *ctx, pdf_document *doc, fnk_sig_widget *existing, pdf_write_options *opts)
{
	*opts = pdf_default_write_options;
	/* do_encrypt stays at the library's default of keeping the encryption, which fnk_save_document
	   demands of an incremental save. */
	opts->do_compress = 1;
	opts->do_incremental = pdf_can_be_saved_incrementally(ctx, doc);
	/* Appending leaves the bytes that earlier signatures cover where they are. With an empty list
	   there is nothing to break, and a whole rewrite goes through. */
	if (!opts->do_incremental && existing)
		fz_throw(ctx, FZ_ERROR_GENERIC, "the file cannot be appended to: saving it whole would break its signatures");
}

static void fnk_random_string(fz_context *ctx, pdf_obj *array)
{
	unsigned char bytes[16];

	/* RAND_bytes reports success only as 1; both 0 and -1 are failures. */
	if (RAND_bytes(bytes, sizeof(bytes)) != 1)
		fz_throw(ctx, FZ_ERROR_GENERIC, "cannot draw random bytes");
	pdf_array_push_string(ctx, array, (const char *)bytes, sizeof(bytes));
}

/* The file identifier the keys are made from: two new random strings when the trailer has none. */
static pdf_obj *fnk_file_id(fz_context *ctx, pdf_document *doc)
{
	pdf_obj *trailer = pdf_trailer(ctx, doc);
	pdf_obj *id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));

	/* The string returned is borrowed from the array. An ID that is too short, or whose first part
	   is no string, is replaced as a whole, and the new one is put in the trailer because a reader
	   may need the same string to derive the key. */
	if (pdf_array_len(ctx, id) >= 2 && pdf_is_string(ctx, pdf_array_get(ctx, id, 0)))
		return pdf_array_get(ctx, id, 0);
	id = pdf_dict_put_array(ctx, trailer, PDF_NAME(ID), 2);
	fnk_random_string(ctx, id);
	fnk_random_string(ctx, id);
	return pdf_array_get(ctx, id, 0);
}

/* The length is passed along because these values are binary and can contain zero bytes. */
static void fnk_put_bytes(fz_context *ctx, pdf_obj *dict, pdf_obj *key, const unsigned char *bytes, size_t len)
{
	pdf_dict_put_string(ctx, dict, key, (const char *)bytes, len);
}

static void fnk_put_metadata_flag(fz_context *ctx, pdf_obj *dict, pdf_crypt *crypt)
{
	/* PDF reads a missing EncryptMetadata as true, so only false has to be written. */
	if (!pdf_crypt_encrypt_metadata(ctx, crypt))
		pdf_dict_put_bool(ctx, dict, PDF_NAME(EncryptMetadata), 0);
}

/* The method name of a crypt filter: RC4 is V2 whatever the revision. */
static pdf_obj *fnk_cfm(fz_context *ctx, pdf_crypt *crypt)
{
	int r = pdf_crypt_revision(ctx, crypt);

	/* RC4 is tested first because revision 4 allows both ciphers: with RC4 it gives V2, with AES
	   it gives AESV2. */
	if (strcmp(pdf_crypt_method(ctx, crypt), "RC4") == 0)
		return PDF_NAME(V2);
	return r == 4 ? PDF_NAME(AESV2) : r == 6 ? PDF_NAME(AESV3) : PDF_NAME(V2);
}

/* CF with the one filter of that name, used for streams and strings; the filter comes back. */
static pdf_obj *fnk_put_crypt_filter(fz_context *ctx, pdf_obj *dict, pdf_crypt *crypt, const char *name)
{
	pdf_obj *cf = pdf_dict_put_dict(ctx, dict, PDF_NAME(CF), 1);
	pdf_obj *filter = pdf_new_dict(ctx, pdf_get_bound_document(ctx, dict), 5);

	/* CF takes over the only reference, so the filter handed back is borrowed and callers must not
	   drop it. */
	pdf_dict_puts_drop(ctx, cf, name, filter);
	pdf_dict_put(ctx, filter, PDF_NAME(CFM), fnk_cfm(ctx, crypt));
	/* Length is in bytes here but in bits in the Encrypt dictionary itself: 128 becomes 16, 256
	   becomes 32. */
	pdf_dict_put_int(ctx, filter, PDF_NAME(Length), pdf_crypt_length(ctx, crypt) / 8);
	pdf_dict_put_name(ctx, dict, PDF_NAME(StmF), name);
	pdf_dict_put_name(ctx, dict, PDF_NAME(StrF), name);
	return filter;
}

static void fnk_standard_encrypt(fz_context *ctx, pdf_obj *dict, pdf_crypt *crypt)
{
	int r = pdf_crypt_revision(ctx, crypt);
	/* In revision 6, O and U each hold a 32-byte hash and two 8-byte salts, 48 bytes together. */
	size_t len = r == 6 ? 48 : 32;
	pdf_obj *filter;

	pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(Standard));
	pdf_dict_put_int(ctx, dict, PDF_NAME(R), r);
	pdf_dict_put_int(ctx, dict, PDF_NAME(V), pdf_crypt_version(ctx, crypt));
	pdf_dict_put_int(ctx, dict, PDF_NAME(Length), pdf_crypt_length(ctx, crypt));
	fnk_put_metadata_flag(ctx, dict, crypt);
	pdf_dict_put_int(ctx, dict, PDF_NAME(P), pdf_crypt_permissions(ctx, crypt));
	/* Crypt filters begin with revision 4; before that, V and Length alone describe the cipher. */
	if (r >= 4)
	{
		filter = fnk_put_crypt_filter(ctx, dict, crypt, "StdCF");
		pdf_dict_put_name(ctx, filter, PDF_NAME(AuthEvent), "DocOpen");
	}
	fnk_put_bytes(ctx, dict, PDF_NAME(O), pdf_crypt_owner_password(ctx, crypt), len);
	fnk_put_bytes(ctx, dict, PDF_NAME(U), pdf_crypt_user_password(ctx, crypt), len);
	if (r != 6)
		return;
	/* Revision 6 has a file key that does not come from the passwords: OE and UE hold it encrypted
	   for the owner and the user, and Perms holds an encrypted copy of the permissions. */
	fnk_put_bytes(ctx, dict, PDF_NAME(OE), pdf_crypt_owner_encryption(ctx, crypt), 32);
	fnk_put_bytes(ctx, dict, PDF_NAME(UE), pdf_crypt_user_encryption(ctx, crypt), 32);
	fnk_put_bytes(ctx, dict, PDF_NAME(Perms), pdf_crypt_permissions_encryption(ctx, crypt), 16);
}

static void fnk_pubsec_encrypt(fz_context *ctx, pdf_obj *dict, pdf_crypt *crypt)
{
	int r = pdf_crypt_revision(ctx, crypt);
	pdf_obj *filter;

	pdf_dict_put_name(ctx, dict, PDF_NAME(Filter), "Adobe.PubSec");
	pdf_dict_put_int(ctx, dict, PDF_NAME(R), r);
	pdf_dict_put_int(ctx, dict, PDF_NAME(V), pdf_crypt_version(ctx, crypt));
	/* Revisions 2 and 3 have no crypt filter, so the recipients and the metadata flag sit in the
	   dictionary itself; otherwise both go into the filter. */
	if (r == 2 || r == 3)
	{
		pdf_dict_put_int(ctx, dict, PDF_NAME(Length), pdf_crypt_length(ctx, crypt));
		pdf_dict_put_name(ctx, dict, PDF_NAME(SubFilter), "adbe.pkcs7.s4");
		pdf_dict_puts(ctx, dict, "Recipients", pdf_crypt_recipients(ctx, crypt));
		fnk_put_metadata_flag(ctx, dict, crypt);
		return;
	}
	pdf_dict_put_name(ctx, dict, PDF_NAME(SubFilter), "adbe.pkcs7.s5");
	filter = fnk_put_crypt_filter(ctx, dict, crypt, "DefaultCryptFilter");
	pdf_dict_puts(ctx, filter, "Recipients", pdf_crypt_recipients(ctx, crypt));
	fnk_put_metadata_flag(ctx, filter, crypt);
}

/* A new indirect Encrypt dictionary for the record. */
static pdf_obj *fnk_encrypt_dict(fz_context *ctx, pdf_document *doc, pdf_crypt *crypt)
{
	const char *name = pdf_crypt_filter_name(ctx, crypt);
	pdf_obj *ref;

	if (!name)
		fz_throw(ctx, FZ_ERROR_GENERIC, "crypt filter error");
	/* As an indirect object the dictionary has a number, by which it can be deleted again after
	   the save. The caller owns the reference. */
	ref = pdf_add_new_dict(ctx, doc, 12);
	fz_try(ctx)
	{
		if (strcmp(name, "Standard") == 0)
			fnk_standard_encrypt(ctx, pdf_resolve_indirect(ctx, ref), crypt);
		else
			fnk_pubsec_encrypt(ctx, pdf_resolve_indirect(ctx, ref), crypt);
	}
	fz_catch(ctx)
	{
		/* A half-filled dictionary must not stay behind in the document, so the object goes as
		   well as the reference. */
		pdf_delete_object(ctx, doc, pdf_to_num(ctx, ref));
		pdf_drop_obj(ctx, ref);
		fz_rethrow(ctx);
	}
	return ref;
}

/* Writes with a new record and Encrypt installed in the document, then puts its own back; what
 * the writer reads meanwhile is still decrypted with the document's own record. */
static void fnk_save_encrypted(fz_context *ctx, pdf_document *doc, const char *path, const fnk_write_options *opts)
{
	/* Kept, because putting the new Encrypt into the trailer releases the trailer's own reference
	   to the old one. */
	pdf_obj *own_encrypt = pdf_keep_obj(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)));
	pdf_crypt *own_crypt = doc->crypt;
	pdf_write_options write = opts->pdf;
	pdf_crypt *crypt = NULL;
	pdf_obj *encrypt = NULL;

	fz_var(crypt);
	fz_var(encrypt);
	fz_try(ctx)
	{
		crypt = fnk_new_encrypt(ctx, doc, write.opwd_utf8, write.upwd_utf8, opts->recipients,
			fnk_file_id(ctx, doc), write.permissions, write.do_encrypt, opts->encrypt_metadata);
		encrypt = fnk_encrypt_dict(ctx, doc, crypt);
		fnk_crypt_save_over(ctx, crypt, own_crypt);
		/* Adding objects may have begun a new section with a trailer of its own. */
		pdf_dict_put(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt), encrypt);
		doc->crypt = crypt;
		/* With the new record already in doc->crypt, KEEP makes the library write with it; the
		   requested method would have it build a record of its own. */
		write.do_encrypt = PDF_ENCRYPT_KEEP;
		pdf_save_document(ctx, doc, path, &write);
	}
	fz_always(ctx)
	{
		/* The document gets its own record back before the new one is dropped, so doc->crypt is
		   not left pointing at freed memory. This also runs when the new record could not be made,
		   and then changes nothing. */
		doc->crypt = own_crypt;
		if (own_encrypt)
			pdf_dict_put(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt), own_encrypt);
		else
			pdf_dict_del(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt));
		if (encrypt)
			pdf_delete_object(ctx, doc, pdf_to_num(ctx, encrypt));
		pdf_drop_obj(ctx, encrypt);
		pdf_drop_obj(ctx, own_encrypt);
		pdf_drop_crypt(ctx, crypt);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

void fnk_save_document(fz_context *ctx, pdf_document *doc, const char *path, const fnk_write_options *opts)
{
	int method = opts->pdf.do_encrypt;

	/* The part of the file already written keeps its old encryption when something is appended, so
	   even removing encryption (PDF_ENCRYPT_NONE) is refused here. */
	if (method != PDF_ENCRYPT_KEEP && opts->pdf.do_incremental)
		fz_throw(ctx, FZ_ERROR_GENERIC, "Can't do incremental writes when changing encryption");
	if (method == PDF_ENCRYPT_KEEP || method == PDF_ENCRYPT_NONE)
		pdf_save_document(ctx, doc, path, &opts->pdf);
	else
		fnk_save_encrypted(ctx, doc, path, opts);
}

void encryptpdf(fz_context *ctx, const char *src, const char *dst, const char *owner_password,
	const char *user_password, pdf_obj *recipients, int permissions, int do_encrypt, int encrypt_metadata)
{
	fnk_write_options opts;
	pdf_document *doc = NULL;

	if (!src || !dst)
		fz_throw(ctx, FZ_ERROR_GENERIC, "src or dst is null");
	memset(&opts, 0, sizeof(opts));
	/* A null password becomes an empty one. The memset leaves do_incremental at 0, which a change
	   of encryption requires. */
	fz_strlcpy(opts.pdf.opwd_utf8, owner_password ? owner_password : "", sizeof(opts.pdf.opwd_utf8));
	fz_strlcpy(opts.pdf.upwd_utf8, user_password ? user_password : "", sizeof(opts.pdf.upwd_utf8));
	opts.pdf.do_encrypt = do_encrypt;
	opts.pdf.permissions = permissions;
	opts.encrypt_metadata = encrypt_metadata;
	/* The recipients are only lent to the save; the caller keeps its reference. */
	opts.recipients = recipients;
	fz_var(doc);
	fz_try(ctx)
	{
		doc = pdf_open_document(ctx, src);
		fnk_save_beside_as(ctx, doc, src, dst, &opts);
	}
	fz_always(ctx)
		pdf_drop_document(ctx, doc);
	fz_catch(ctx)
		fz_rethrow(ctx);
}
