/*
 * Copies a PDF and changes the structure of one named form field in the copy. reshapeField() makes
 * the copy and the MuPDF context, and rebuild() opens the copy, finds the field, applies the shape
 * and saves. The field either loses its widget or has it split off into a kid; for two shapes it
 * then also moves below a new parent. The helpers report errors by throwing, and rebuild() turns
 * them into false.
 */
#include "PdfFieldTree.h"

#include <mupdf/pdf.h>

#include <QFile>

#include <cstring>

// MuPDF's errors are caught in plain functions: fz_try is setjmp/longjmp, so no C++ object with a
// destructor lives inside it.
namespace {

// The keys that belong to the widget annotation rather than to the field.
pdf_obj *const *widgetKeys()
{
    static pdf_obj *const keys[] = {PDF_NAME(Type), PDF_NAME(Subtype), PDF_NAME(Rect), PDF_NAME(P),
                                    PDF_NAME(F),    PDF_NAME(AP),      PDF_NAME(MK),   nullptr};
    return keys;
}

// Looks at the entries of `fields` themselves and doesn't descend into Kids. It throws when
// nothing matches, so it must be called inside fz_try.
int fieldIndex(fz_context *ctx, pdf_obj *fields, const char *name)
{
    for (int i = 0; i < pdf_array_len(ctx, fields); ++i) {
        if (std::strcmp(pdf_dict_get_text_string(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T)), name) == 0)
            return i;
    }
    fz_throw(ctx, FZ_ERROR_GENERIC, "no such field");
}

void replaceInArray(fz_context *ctx, pdf_obj *array, pdf_obj *from, pdf_obj *to)
{
    for (int i = 0; i < pdf_array_len(ctx, array); ++i) {
        // Array items are usually indirect references, and two references to one object can be
        // different pointers. Resolving both sides compares the objects themselves.
        if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, array, i)) == pdf_resolve_indirect(ctx, from))
            pdf_array_put(ctx, array, i, to);
    }
}

// The widget keys of field move to a new kid, which takes the field's place among the page's annotations.
void splitWidget(fz_context *ctx, pdf_document *doc, pdf_obj *fieldRef)
{
    pdf_obj *field = pdf_resolve_indirect(ctx, fieldRef);
    pdf_obj *page = pdf_dict_get(ctx, field, PDF_NAME(P));
    // Room for eight entries: the seven widget keys and Parent. The result is an indirect
    // reference, so Annots and Kids below can share one widget object.
    pdf_obj *widget = pdf_add_new_dict(ctx, doc, 8);
    fz_try(ctx)
    {
        for (pdf_obj *const *key = widgetKeys(); *key; ++key) {
            if (pdf_obj *value = pdf_dict_get(ctx, field, *key))
                pdf_dict_put(ctx, widget, *key, value);
        }
        pdf_dict_put(ctx, widget, PDF_NAME(Parent), fieldRef);
        // Without a usable P entry, or when that page has no Annots, the first page is taken as
        // the one showing the widget.
        if (!pdf_is_dict(ctx, page) || !pdf_dict_get(ctx, page, PDF_NAME(Annots)))
            page = pdf_lookup_page_obj(ctx, doc, 0);
        replaceInArray(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)), fieldRef, widget);
        // The keys are deleted after the copy above, since the field holds the values until then.
        for (pdf_obj *const *key = widgetKeys(); *key; ++key)
            pdf_dict_del(ctx, field, *key);
        pdf_obj *kids = pdf_dict_put_array(ctx, field, PDF_NAME(Kids), 1);
        pdf_array_push(ctx, kids, widget);
    }
    fz_always(ctx) pdf_drop_obj(ctx, widget);
    fz_catch(ctx) fz_rethrow(ctx);
}

// The field keeps its value and name only: no page lists it, nothing of a widget is left.
void dropWidget(fz_context *ctx, pdf_document *doc, pdf_obj *fieldRef)
{
    pdf_obj *field = pdf_resolve_indirect(ctx, fieldRef);
    for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
        pdf_obj *annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots));
        // Going backwards keeps the open indexes valid while items are deleted: removing item 2
        // shifts item 3, which was already checked.
        for (int k = pdf_array_len(ctx, annots) - 1; k >= 0; --k) {
            if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, k)) == field)
                pdf_array_delete(ctx, annots, k);
        }
    }
    for (pdf_obj *const *key = widgetKeys(); *key; ++key)
        pdf_dict_del(ctx, field, *key);
}

// A new field "Form" above field, which hands its field type up; looped, it also lists the field
// again and itself.
void addParent(fz_context *ctx, pdf_document *doc, pdf_obj *fields, int index, bool looped)
{
    // With fields [a, b, c] and index 1, the result is [a, Form, c] with b as a kid of Form, so
    // its full name becomes "Form.b".
    pdf_obj *fieldRef = pdf_array_get(ctx, fields, index);
    pdf_obj *parent = pdf_add_new_dict(ctx, doc, 4);
    fz_try(ctx)
    {
        pdf_dict_put_text_string(ctx, parent, PDF_NAME(T), "Form");
        pdf_dict_put(ctx, parent, PDF_NAME(FT), pdf_dict_get(ctx, fieldRef, PDF_NAME(FT)));
        pdf_obj *kids = pdf_dict_put_array(ctx, parent, PDF_NAME(Kids), 1);
        pdf_array_push(ctx, kids, fieldRef);
        // Kids becomes [field, parent, field]: a duplicate and a cycle for code that walks the
        // tree.
        if (looped) {
            pdf_array_push(ctx, kids, parent);
            pdf_array_push(ctx, kids, fieldRef);
        }
        // The type was copied to the parent above, so the field now inherits it.
        pdf_dict_del(ctx, fieldRef, PDF_NAME(FT));
        pdf_dict_put(ctx, fieldRef, PDF_NAME(Parent), parent);
        pdf_array_put(ctx, fields, index, parent);
    }
    fz_always(ctx) pdf_drop_obj(ctx, parent);
    fz_catch(ctx) fz_rethrow(ctx);
}

bool rebuild(fz_context *ctx, const char *path, const char *name, PdfFieldTree::Shape shape)
{
    pdf_document *doc = nullptr;
    bool ok = true;
    // doc is assigned inside fz_try and read in fz_always; fz_var keeps its value intact across a
    // longjmp.
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path);
        pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
        const int index = fieldIndex(ctx, fields, name);
        if (shape == PdfFieldTree::Shape::NoWidget)
            dropWidget(ctx, doc, pdf_array_get(ctx, fields, index));
        else
            splitWidget(ctx, doc, pdf_array_get(ctx, fields, index));
        // The index is still valid here, because splitWidget() changes the page's Annots and the
        // field but not the Fields array.
        if (shape == PdfFieldTree::Shape::UnderParent || shape == PdfFieldTree::Shape::LoopedParent)
            addParent(ctx, doc, fields, index, shape == PdfFieldTree::Shape::LoopedParent);
        pdf_write_options options = pdf_default_write_options;
        // An incremental save appends the changes to the file at path, which must therefore
        // already hold the document that was opened.
        options.do_incremental = 1;
        pdf_save_document(ctx, doc, path, &options);
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    return ok;
}

} // namespace

namespace PdfFieldTree {

bool reshapeField(const QString &in, const QString &out, const QByteArray &field, Shape shape)
{
    // QFile::copy() doesn't overwrite, so an earlier output has to go first. `in` and `out` must
    // be different files, as `out` is removed before `in` is read.
    QFile::remove(out);
    if (!QFile::copy(in, out))
        return false;
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    const QByteArray path = QFile::encodeName(out);
    // The encoded path is held in a variable so that its pointer stays valid during the call.
    // Without a context, rebuild() is skipped and the result is false.
    const bool ok = ctx && rebuild(ctx, path.constData(), field.constData(), shape);
    fz_drop_context(ctx);
    return ok;
}

} // namespace PdfFieldTree
