/*
 * Builds PDF files for tests and edits signed ones in place. Pages are drawn through QPdfWriter, a
 * pass through MuPDF adds signature widgets and saves a new file, and a slot lookup turns a
 * signature's byte ranges into file offsets. The functions that take a slot work on raw bytes and
 * do not parse the PDF again, so a slot holds only for the file it was read from, as long as no
 * edit moves bytes. Failures come back as false, a null slot or empty bytes.
 */
#include "PdfFixture.h"

#include <mupdf/pdf.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstring>

// MuPDF's errors are caught in plain functions: fz_try is setjmp/longjmp, so no C++ object with a
// destructor lives inside it.
namespace {

// Size of the array that signatureSlot passes to readRanges. A signature with more ranges than
// this counts as having none.
const int maxRanges = 8;

// Owns one MuPDF context for a scope. ctx is null when creation fails, so callers test it before
// use.
struct Context
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ~Context() { fz_drop_context(ctx); }
};

// Runs from the end so that a deletion does not shift entries still to be visited. Entries may be
// indirect references, so both sides are resolved before they are compared.
void removeFromAnnots(fz_context *ctx, pdf_obj *page, pdf_obj *annot)
{
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
        if (pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, i)) == pdf_resolve_indirect(ctx, annot))
            pdf_array_delete(ctx, annots, i);
    }
}

// The page is loaded before the fz_try: if that throws, there is nothing to release yet and the
// error goes straight to the caller's fz_try.
void addField(fz_context *ctx, pdf_document *doc, const SignatureField &field, char *name)
{
    pdf_page *page = pdf_load_page(ctx, doc, field.page);
    pdf_annot *widget = nullptr;
    // Without fz_var the value set inside the try could be lost on the longjmp, and the always
    // block would not drop the widget.
    fz_var(widget);
    fz_try(ctx)
    {
        widget = pdf_create_signature_widget(ctx, page, name);
        pdf_obj *obj = pdf_annot_obj(ctx, widget);
        pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), fz_make_rect(field.x0, field.y0, field.x1, field.y1));
        // pageRef is independent of field.page, so /P can name another page than the one that
        // lists the widget.
        if (field.pageRef >= 0)
            pdf_dict_put(ctx, obj, PDF_NAME(P), pdf_lookup_page_obj(ctx, doc, field.pageRef));
        if (field.flags >= 0)
            pdf_dict_put_int(ctx, obj, PDF_NAME(F), field.flags);
        // MuPDF lists the widget on the page when it creates it, so it can only be taken out
        // afterwards. The field stays in the AcroForm, where findField still sees it.
        if (!field.onPage)
            removeFromAnnots(ctx, page->obj, obj);
    }
    fz_always(ctx)
    {
        pdf_drop_annot(ctx, widget);
        fz_drop_page(ctx, reinterpret_cast<fz_page *>(page));
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// names runs parallel to fields and holds writable copies, because MuPDF takes the name as a plain
// char pointer. An error rethrown by addField ends the loop and skips the save.
bool saveWithFields(fz_context *ctx, const char *in, const char *out, const QList<SignatureField> &fields,
                    QList<QByteArray> &names)
{
    pdf_document *doc = nullptr;
    bool ok = true;
    fz_var(doc);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, in);
        for (int i = 0; i < fields.size(); ++i)
            addField(ctx, doc, fields[i], names[i].data());
        pdf_write_options options = pdf_default_write_options;
        pdf_save_document(ctx, doc, out, &options);
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) ok = false;
    return ok;
}

// Looks at the top level of the field tree only, not below Kids. A document without an AcroForm
// gives length 0 and so null. The result is borrowed from doc and must not be used after doc is
// dropped.
pdf_obj *findField(fz_context *ctx, pdf_document *doc, const char *name)
{
    pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
    for (int i = 0; i < pdf_array_len(ctx, fields); ++i) {
        pdf_obj *field = pdf_array_get(ctx, fields, i);
        if (std::strcmp(pdf_dict_get_text_string(ctx, field, PDF_NAME(T)), name) == 0)
            return field;
    }
    return nullptr;
}

// Asks for the count first, with a null array, and fills ranges only when they fit in maxRanges.
// An unreadable file, an absent field and too many ranges all give 0.
int readRanges(fz_context *ctx, const char *path, const char *name, fz_range *ranges)
{
    pdf_document *doc = nullptr;
    int count = 0;
    fz_var(doc);
    fz_var(count);
    fz_try(ctx)
    {
        doc = pdf_open_document(ctx, path);
        pdf_obj *field = findField(ctx, doc, name);
        if (field && pdf_signature_byte_range(ctx, doc, field, nullptr) <= maxRanges)
            count = pdf_signature_byte_range(ctx, doc, field, ranges);
    }
    fz_always(ctx) pdf_drop_document(ctx, doc);
    fz_catch(ctx) count = 0;
    return count;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ReadWrite keeps the existing bytes, where WriteOnly alone would truncate the file.
bool writeAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

} // namespace

namespace PdfFixture {

bool writePages(const QString &path, int pages, QPageSize::PageSizeId size)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(size));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages; ++i) {
        // begin() has already opened the first page, so a new one is started only from the second
        // on.
        if (i > 0 && !writer.newPage())
            return false;
        painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
    }
    return painter.end();
}

bool addSignatureFields(const QString &in, const QString &out, const QList<SignatureField> &fields)
{
    Context context;
    QList<QByteArray> names;
    for (const SignatureField &field : fields)
        names.append(field.name);
    // The temporaries from encodeName live until the full expression ends, so the pointers stay
    // valid during the call.
    return context.ctx
        && saveWithFields(context.ctx, QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), fields,
                          names);
}

SignatureSlot signatureSlot(const QString &path, const QByteArray &field)
{
    Context context;
    fz_range ranges[maxRanges];
    const int count = context.ctx ? readRanges(context.ctx, QFile::encodeName(path).constData(), field.constData(), ranges)
                                  : 0;
    SignatureSlot slot;
    // The Contents fill the gap between two ranges; with fewer than two there is no gap and the
    // slot stays null.
    if (count < 2)
        return slot;
    for (int i = 0; i < count; ++i)
        slot.ranges.append({qint64(ranges[i].offset), qint64(ranges[i].length)});
    // The hex string lies between the first two ranges, its "<" and ">" included.
    slot.hexStart = ranges[0].offset + ranges[0].length + 1;
    // Ranges (0, 840) and (960, 240) put "<" at 840, so hexStart is 841 and hexLength 960 - 841 -
    // 1 = 118, with ">" at 959.
    slot.hexLength = ranges[1].offset - slot.hexStart - 1;
    return slot;
}

QByteArray signedBytes(const QString &path, const SignatureSlot &slot)
{
    const QByteArray file = readAll(path);
    QByteArray bytes;
    for (const auto &range : slot.ranges)
        bytes += file.mid(int(range.first), int(range.second));
    return bytes;
}

QByteArray contents(const QString &path, const SignatureSlot &slot)
{
    return QByteArray::fromHex(readAll(path).mid(int(slot.hexStart), int(slot.hexLength)));
}

bool replaceContents(const QString &path, const SignatureSlot &slot, const QByteArray &der)
{
    QByteArray hex = der.toHex();
    // Two digits per byte: 50 bytes of der make 100 digits, and a slot of 118 gets 18 zeros after
    // them. Filling the full width overwrites the old digits completely and moves nothing.
    if (slot.isNull() || hex.size() > slot.hexLength)
        return false;
    hex.append(QByteArray(int(slot.hexLength) - hex.size(), '0'));
    return writeAt(path, slot.hexStart, hex);
}

bool replaceBytes(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QByteArray file = readAll(path);
    // Equal lengths keep every offset in the file valid, the signed ranges included. An empty from
    // would match everywhere, so it is refused.
    if (from.isEmpty() || from.size() != to.size() || !file.contains(from))
        return false;
    file.replace(from, to);
    return writeAt(path, 0, file);
}

bool flipByte(const QString &path, qint64 offset)
{
    const QByteArray file = readAll(path);
    // The bounds check also keeps writeAt from growing the file. A byte 0x41 becomes 0xBE, and a
    // second flip restores it.
    return offset >= 0 && offset < file.size() && writeAt(path, offset, QByteArray(1, char(~file[int(offset)])));
}

} // namespace PdfFixture
