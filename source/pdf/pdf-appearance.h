#ifndef FENNICK_PDF_APPEARANCE_H
#define FENNICK_PDF_APPEARANCE_H

#include <mupdf/pdf.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The appearance of a signature widget. With name and text (which only choose the kind; nothing
 * is written) the seal picture at image_path, scaled into the widget's Rect inside the layered
 * forms viewers expect of signatures, and F 132 (Print, Locked); a widget whose Rect is empty gets
 * none. Otherwise a blank appearance. date is not used. Errors are thrown. */
void pdf_update_signature_appearance(fz_context *ctx, pdf_annot *widget, const char *name, const char *text,
	const char *date, const char *image_path);

#ifdef __cplusplus
}
#endif

#endif
