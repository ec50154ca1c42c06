/*
 * Builds the normal appearance of a signature widget, either a picture in nested form XObjects or
 * an empty form. For the picture, the image file becomes an XObject, which is wrapped in n2, then
 * in FRM beside three blank layers, then in a top form that is set as AP/N. Each form needs the
 * inner one in its resources, so they are made from the inside out. Functions that make an object
 * hand a reference to the caller, who drops it once the outer object holds it. Errors travel as
 * MuPDF exceptions, with the clean-up in fz_always.
 */
#include "pdf-appearance.h"

#include <string.h>

/* A content stream holding just a PDF comment, so it paints nothing. */
static const char fnk_blank_contents[] = "% DSBlank\n";
static const char fnk_top_contents[] = "q 1 0 0 1 0 0 cm /FRM Do Q\n";
/* The names after the slashes must match the resource names given in fnk_new_layers, and likewise
   FRM above, or Do finds no XObject to draw. */
static const char fnk_frm_contents[] =
	"q 1 0 0 1 0 0 cm /n0 Do Q\n"
	"q 0.0001 0 0 0.0001 0 0 cm /n1 Do Q\n"
	"q 1 0 0 1 0 0 cm /n2 Do Q\n"
	"q 1.35 0 0 1.35 7.5 7.5 cm /n3 Do Q\n";
static const fz_rect fnk_layer_box = { 0, 0, 100, 100 };

/* A form XObject with the identity matrix and the given contents; res may be NULL. */
static pdf_obj *fnk_new_form(fz_context *ctx, pdf_document *doc, fz_rect bbox, pdf_obj *res, const char *text)
{
	fz_buffer *contents = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)text, strlen(text));
	pdf_obj *form = NULL;

	fz_try(ctx)
		form = pdf_new_xobject(ctx, doc, bbox, fz_identity, res, contents);
	fz_always(ctx)
		fz_drop_buffer(ctx, contents);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return form;
}

/* << /XObject << names[i] objs[i] ... >> >> */
static pdf_obj *fnk_xobject_resources(fz_context *ctx, pdf_document *doc, const char **names, pdf_obj **objs, int n)
{
	/* The dictionary takes its own references to objs, so the caller still drops its own. The
	   result belongs to the caller. */
	pdf_obj *res = pdf_new_dict(ctx, doc, 1);
	pdf_obj *xobjects;
	int i;

	fz_try(ctx)
	{
		xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), n);
		for (i = 0; i < n; i++)
			pdf_dict_puts(ctx, xobjects, names[i], objs[i]);
	}
	fz_catch(ctx)
	{
		pdf_drop_obj(ctx, res);
		fz_rethrow(ctx);
	}
	return res;
}

/* A form XObject that draws one XObject of its resources. */
static pdf_obj *fnk_new_wrapping_form(fz_context *ctx, pdf_document *doc, fz_rect bbox, const char *name,
	pdf_obj *inner, const char *text)
{
	pdf_obj *res = fnk_xobject_resources(ctx, doc, &name, &inner, 1);
	pdf_obj *form = NULL;

	fz_try(ctx)
		form = fnk_new_form(ctx, doc, bbox, res, text);
	fz_always(ctx)
		pdf_drop_obj(ctx, res);
	fz_catch(ctx)
		fz_rethrow(ctx);
	return form;
}

/* Splits a premultiplied pixmap with alpha into its straight colours and a DeviceGray mask. */
static void fnk_split_alpha(fz_context *ctx, fz_pixmap *pix, fz_pixmap **color, fz_pixmap **mask)
{
	int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
	int n = fz_pixmap_components(ctx, pix), colorants = fz_pixmap_colorants(ctx, pix);
	int stride = fz_pixmap_stride(ctx, pix);
	const unsigned char *row = fz_pixmap_samples(ctx, pix);
	unsigned char *c, *m;
	int x, y, k;

	*color = fz_new_pixmap(ctx, fz_pixmap_colorspace(ctx, pix), w, h, NULL, 0);
	fz_try(ctx)
		*mask = fz_new_pixmap(ctx, fz_device_gray(ctx), w, h, NULL, 0);
	fz_catch(ctx)
	{
		/* The caller drops *color in its own fz_always, so it is set to NULL here to avoid a
		   second drop. */
		fz_drop_pixmap(ctx, *color);
		*color = NULL;
		fz_rethrow(ctx);
	}
	c = fz_pixmap_samples(ctx, *color);
	m = fz_pixmap_samples(ctx, *mask);
	/* The source advances by its stride because rows may be padded; the two new pixmaps are packed
	   and are filled straight through. */
	for (y = 0; y < h; y++, row += stride)
	{
		const unsigned char *s = row;

		for (x = 0; x < w; x++, s += n)
		{
			int a = s[n - 1];

			/* Divides the alpha out again, rounding to nearest: a sample of 64 with alpha 128
			   gives (16320 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by
			   zero, so it gives 0; the cap handles samples above their alpha. */
			for (k = 0; k < colorants; k++)
				*c++ = a ? (unsigned char)fz_mini(255, (s[k] * 255 + a / 2) / a) : 0;
			*m++ = (unsigned char)a;
		}
	}
}

/* The picture with its transparency, if any, turned into a soft mask. */
static fz_image *fnk_load_seal_image(fz_context *ctx, const char *path)
{
	fz_image *image, *mask = NULL, *masked = NULL;
	fz_pixmap *pix = NULL, *color = NULL, *alpha = NULL;

	if (!path)
		fz_throw(ctx, FZ_ERROR_GENERIC, "signature appearance, image path : null");
	image = fz_new_image_from_file(ctx, path);

	/* These are assigned inside fz_try and read after a possible longjmp, so fz_var keeps their
	   values from being lost in registers. */
	fz_var(mask);
	fz_var(masked);
	fz_var(pix);
	fz_var(color);
	fz_var(alpha);
	fz_try(ctx)
	{
		pix = fz_get_pixmap_from_image(ctx, image, NULL, NULL, NULL, NULL);
		if (fz_pixmap_alpha(ctx, pix))
		{
			fnk_split_alpha(ctx, pix, &color, &alpha);
			mask = fz_new_image_from_pixmap(ctx, alpha, NULL);
			/* This is the last step that can throw, which is why fz_catch need not drop masked. A
			   throwing step added after it would have to. */
			masked = fz_new_image_from_pixmap(ctx, color, mask);
		}
	}
	fz_always(ctx)
	{
		fz_drop_image(ctx, mask);
		fz_drop_pixmap(ctx, alpha);
		fz_drop_pixmap(ctx, color);
		fz_drop_pixmap(ctx, pix);
	}
	fz_catch(ctx)
	{
		fz_drop_image(ctx, image);
		fz_rethrow(ctx);
	}
	/* Without alpha the image of the file itself is passed on, not the decoded pixels. */
	if (!masked)
		return image;
	fz_drop_image(ctx, image);
	return masked;
}

/* The picture's size in the box: fitted with its aspect ratio when the box has whole units. */
static void fnk_drawn_size(fz_rect box, int wi, int hi, int *dw, int *dh)
{
	/* The box starts at 0, 0, so x1 and y1 are its width and height. A box of 200 by 100 and a
	   picture of 400 by 100 give r = 4, dw = min(200, 400) = 200 and dh = min(100, 50) = 50. A
	   side below one unit truncates to 0 and the pixel size is kept. */
	int bw = (int)box.x1, bh = (int)box.y1;
	float r;

	*dw = wi;
	*dh = hi;
	if (bw <= 0 || bh <= 0 || wi <= 0 || hi <= 0)
		return;
	r = (float)wi / (float)hi;
	*dw = fz_mini(bw, (int)(bh * r));
	*dh = fz_mini(bh, (int)(bw / r));
}

/* n2: the picture in the lower-left corner of the box. */
static pdf_obj *fnk_new_picture_form(fz_context *ctx, pdf_document *doc, fz_rect box, fz_image *image,
	pdf_obj *picture)
{
	char name[32], text[128];
	int dw, dh;

	fnk_drawn_size(box, image->w, image->h, &dw, &dh);
	/* The name goes both into the resources and into the content stream, so the two must stay the
	   same. The matrix scales the unit square in which PDF draws an image to dw by dh. */
	fz_snprintf(name, sizeof(name), "img%d", pdf_to_num(ctx, picture));
	fz_snprintf(text, sizeof(text), "q %d 0 0 %d 0 0 cm /%s Do Q\n", dw, dh, name);
	return fnk_new_wrapping_form(ctx, doc, box, name, picture, text);
}

/* FRM: the four layers n0 to n3 of a signature appearance, n2 holding the picture. */
static pdf_obj *fnk_new_layers(fz_context *ctx, pdf_document *doc, fz_rect box, pdf_obj *n2)
{
	static const char *names[4] = { "n0", "n1", "n2", "n3" };
	pdf_obj *layers[4] = { NULL, NULL, NULL, NULL };
	pdf_obj *empty = NULL, *res = NULL, *frm = NULL;

	fz_var(empty);
	fz_var(res);
	fz_var(frm);
	fz_try(ctx)
	{
		empty = pdf_new_dict(ctx, doc, 0);
		layers[0] = fnk_new_form(ctx, doc, fnk_layer_box, empty, fnk_blank_contents);
		layers[1] = fnk_new_form(ctx, doc, fnk_layer_box, NULL, fnk_blank_contents);
		/* An extra reference, so that the clean-up can drop the four layers alike while the caller
		   keeps its own n2. */
		layers[2] = pdf_keep_obj(ctx, n2);
		layers[3] = fnk_new_form(ctx, doc, fnk_layer_box, NULL, fnk_blank_contents);
		res = fnk_xobject_resources(ctx, doc, names, layers, 4);
		frm = fnk_new_form(ctx, doc, box, res, fnk_frm_contents);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, res);
		pdf_drop_obj(ctx, empty);
		pdf_drop_obj(ctx, layers[0]);
		pdf_drop_obj(ctx, layers[1]);
		pdf_drop_obj(ctx, layers[2]);
		pdf_drop_obj(ctx, layers[3]);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
	return frm;
}

static void fnk_set_seal_entries(fz_context *ctx, pdf_annot *widget, pdf_obj *top, pdf_obj *frm)
{
	static const char *frm_name = "FRM";
	pdf_obj *obj = pdf_annot_obj(ctx, widget);
	pdf_obj *ap;

	/* This puts a new AP in place of an old one, so other appearance states go with it. F is
	   likewise overwritten, not merged with earlier flags. */
	ap = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
	pdf_dict_put(ctx, ap, PDF_NAME(N), top);
	pdf_dict_put_drop(ctx, obj, PDF_NAME(DR),
		fnk_xobject_resources(ctx, pdf_get_bound_document(ctx, obj), &frm_name, &frm, 1));
	pdf_dict_put_int(ctx, obj, PDF_NAME(F), PDF_ANNOT_IS_PRINT | PDF_ANNOT_IS_LOCKED);
	/* The new AP/N replaces the cached one and counts as changed, so viewers redraw it. */
	pdf_set_annot_resynthesised(ctx, widget);
}

static void fnk_write_seal_appearance(fz_context *ctx, pdf_annot *widget, const char *image_path)
{
	pdf_obj *obj = pdf_annot_obj(ctx, widget);
	pdf_document *doc = pdf_get_bound_document(ctx, obj);
	fz_rect rect = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
	/* The box is the widget's size moved to the origin; a viewer maps the form's box onto Rect, so
	   the drawing needs no page position. */
	fz_rect box = fz_make_rect(0, 0, rect.x1 - rect.x0, rect.y1 - rect.y0);
	fz_image *image = NULL;
	pdf_obj *picture = NULL, *n2 = NULL, *frm = NULL, *top = NULL;

	/* An invisible signature: nothing to draw, no picture needed. */
	if (fz_is_empty_rect(rect))
		return;
	fz_var(image);
	fz_var(picture);
	fz_var(n2);
	fz_var(frm);
	fz_var(top);
	fz_try(ctx)
	{
		image = fnk_load_seal_image(ctx, image_path);
		picture = pdf_add_image(ctx, doc, image);
		n2 = fnk_new_picture_form(ctx, doc, box, image, picture);
		frm = fnk_new_layers(ctx, doc, box, n2);
		top = fnk_new_wrapping_form(ctx, doc, box, "FRM", frm, fnk_top_contents);
		fnk_set_seal_entries(ctx, widget, top, frm);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, top);
		pdf_drop_obj(ctx, frm);
		pdf_drop_obj(ctx, n2);
		pdf_drop_obj(ctx, picture);
		fz_drop_image(ctx, image);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

static void fnk_write_blank_appearance(fz_context *ctx, pdf_annot *widget)
{
	pdf_obj *obj = pdf_annot_obj(ctx, widget);
	pdf_document *doc = pdf_get_bound_document(ctx, obj);
	pdf_obj *empty = NULL, *form = NULL, *ap;

	fz_var(empty);
	fz_var(form);
	fz_try(ctx)
	{
		empty = pdf_new_dict(ctx, doc, 0);
		/* Rect serves unshifted as the form's box here, which does not matter as nothing is
		   painted. */
		form = fnk_new_form(ctx, doc, pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect)), empty, fnk_blank_contents);
		ap = pdf_dict_get(ctx, obj, PDF_NAME(AP));
		/* An existing AP is kept and just its N replaced, unlike in the picture case. */
		if (!pdf_is_dict(ctx, ap))
			ap = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
		pdf_dict_put(ctx, ap, PDF_NAME(N), form);
		pdf_set_annot_resynthesised(ctx, widget);
	}
	fz_always(ctx)
	{
		pdf_drop_obj(ctx, form);
		pdf_drop_obj(ctx, empty);
	}
	fz_catch(ctx)
		fz_rethrow(ctx);
}

/* name and text are not drawn; they just select the picture, and if either is NULL the blank form
   is written. With both given and a non-empty Rect, a NULL image_path throws. */
void pdf_update_signature_appearance(fz_context *ctx, pdf_annot *widget, const char *name, const char *text,
	const char *date, const char *image_path)
{
	(void)date;
	if (!widget)
		fz_throw(ctx, FZ_ERROR_GENERIC, "signature appearance, widget : null");
	if (name && text)
		fnk_write_seal_appearance(ctx, widget, image_path);
	else
		fnk_write_blank_appearance(ctx, widget);
}
