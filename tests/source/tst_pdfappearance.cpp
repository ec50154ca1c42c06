/*
 * Builds a one page PDF in memory with a signature widget, runs the appearance update on it, and
 * checks both the objects it wrote and the pixels MuPDF draws from them. Helpers catch MuPDF's
 * errors and return them as false, null, empty or a message, which the tests can check. A fresh
 * context, document and page are made for every test and data row, and the current widget is kept
 * in the fixture so that it is released with them. Rendering is done either from the open document
 * or from a copy written and opened again.
 */
#include "pdf/pdf-appearance.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pages are rendered without scaling, so one PDF unit is one pixel and the picture is 300 x 300.
const float kPageSize = 300;

// MuPDF calls with their errors caught: fz_try is setjmp/longjmp, so no C++ object lives inside it.
bool makePage(fz_context *ctx, pdf_document **doc, pdf_page **page)
{
    pdf_obj *pageObj = nullptr;
    fz_buffer *contents = nullptr;
    // Variables changed inside fz_try and read after an error need fz_var; otherwise the jump back
    // may leave an old value in them.
    fz_var(pageObj);
    fz_var(contents);
    bool ok = true;
    fz_try(ctx)
    {
        *doc = pdf_create_document(ctx);
        contents = fz_new_buffer(ctx, 16);
        pageObj = pdf_add_page(ctx, *doc, fz_make_rect(0, 0, kPageSize, kPageSize), 0, nullptr, contents);
        // -1 appends at the end. The document has no pages yet, so this one becomes page 0, the
        // number loaded next.
        pdf_insert_page(ctx, *doc, -1, pageObj);
        *page = pdf_load_page(ctx, *doc, 0);
    }
    // Runs with and without an error. The document holds its own references by now, so only the
    // ones taken here are given up.
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, pageObj);
        fz_drop_buffer(ctx, contents);
    }
    fz_catch(ctx) ok = false;
    return ok;
}

// The caller owns the returned widget and has to drop it; null means that making it failed.
pdf_annot *makeWidget(fz_context *ctx, pdf_page *page, fz_rect rect, int flags)
{
    pdf_annot *widget = nullptr;
    fz_var(widget);
    fz_try(ctx)
    {
        // The parameter is a plain char pointer, hence the cast of the literal.
        widget = pdf_create_signature_widget(ctx, page, const_cast<char *>("Signature1"));
        // Written straight into the dictionary, so the tests start from exactly the rectangle and
        // flags they asked for.
        pdf_dict_put_rect(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(Rect), rect);
        pdf_dict_put_int(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(F), flags);
    }
    fz_catch(ctx) widget = nullptr;
    return widget;
}

// Empty when the update succeeded, else the thrown message.
QByteArray updateAppearance(fz_context *ctx, pdf_annot *widget, const char *name, const char *text,
                            const char *imagePath)
{
    const char *error = nullptr;
    fz_var(error);
    fz_try(ctx) pdf_update_signature_appearance(ctx, widget, name, text, nullptr, imagePath);
    // The message belongs to the context and may be overwritten by the next error, so it is copied
    // into the result right after this block.
    fz_catch(ctx) error = fz_caught_message(ctx);
    return error ? QByteArray(error) : QByteArray();
}

// Gives the stream's content with its filters undone, so tests can compare the drawing commands as
// text. A stream that cannot be loaded gives an empty array.
QByteArray streamBytes(fz_context *ctx, pdf_obj *stream)
{
    fz_buffer *buffer = nullptr;
    unsigned char *data = nullptr;
    size_t size = 0;
    fz_var(buffer);
    fz_var(data);
    fz_var(size);
    fz_try(ctx)
    {
        buffer = pdf_load_stream(ctx, stream);
        size = fz_buffer_storage(ctx, buffer, &data);
    }
    fz_catch(ctx) buffer = nullptr;
    // Must come before the buffer is dropped, because data points into the buffer's own memory.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    fz_drop_buffer(ctx, buffer);
    return bytes;
}

// As a list, the four edges can be compared at once: left, bottom, right, top.
QList<float> rectOf(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    const fz_rect r = pdf_dict_get_rect(ctx, dict, key);
    return {r.x0, r.y0, r.x1, r.y1};
}

// A missing step on the way gives null instead of an error. The result is borrowed from the form
// and must not be dropped.
pdf_obj *xobject(fz_context *ctx, pdf_obj *form, const char *name)
{
    return pdf_dict_gets(ctx, pdf_dict_getp(ctx, form, "Resources/XObject"), name);
}

// A copy of the rendering, which is released; a null image when there is none.
QImage takeImage(fz_context *ctx, fz_pixmap *pix)
{
    if (!pix)
        return QImage();
    // The inner QImage only refers to the pixmap's samples; copy() gives it memory of its own
    // before the pixmap goes. The stride is passed because rows need not be packed the way QImage
    // would assume. RGB888 fits the three bytes per pixel of an RGB pixmap without alpha.
    const QImage image = QImage(fz_pixmap_samples(ctx, pix), fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix),
                                fz_pixmap_stride(ctx, pix), QImage::Format_RGB888)
                             .copy();
    fz_drop_pixmap(ctx, pix);
    return image;
}

// A signature value, as signing adds it: MuPDF draws unsigned signature fields its own way.
bool markSigned(fz_context *ctx, pdf_document *doc, pdf_annot *widget)
{
    bool ok = true;
    fz_try(ctx)
    {
        pdf_obj *value = pdf_add_new_dict(ctx, doc, 2);
        pdf_dict_put(ctx, value, PDF_NAME(Filter), PDF_NAME(Adobe_PPKLite));
        // This call takes over the reference to the new dictionary, so there is nothing left to
        // drop here.
        pdf_dict_put_drop(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(V), value);
    }
    fz_catch(ctx) ok = false;
    return ok;
}

// True when MuPDF reports a new appearance since its last look at the widget.
bool appearanceChanged(fz_context *ctx, pdf_annot *widget)
{
    int changed = 0;
    fz_var(changed);
    // Asking also clears the mark, so a second call without a new change gives false. Callers rely
    // on that to separate an earlier change from the one they test.
    fz_try(ctx) changed = pdf_update_annot(ctx, widget);
    fz_catch(ctx) changed = 0;
    return changed;
}

// The page as a viewer shows it, after bringing its annotations up to date.
QImage renderPage(fz_context *ctx, pdf_page *page)
{
    fz_pixmap *pix = nullptr;
    fz_var(pix);
    fz_try(ctx)
    {
        // Comes first, so that a changed appearance is taken up before the page is drawn.
        pdf_update_page(ctx, page);
        // The last argument asks for no alpha, so the page is drawn on white and has the three
        // bytes per pixel that takeImage expects.
        pix = fz_new_pixmap_from_page(ctx, reinterpret_cast<fz_page *>(page), fz_identity, fz_device_rgb(ctx), 0);
    }
    fz_catch(ctx) pix = nullptr;
    return takeImage(ctx, pix);
}

// The page as a viewer sees it after the file was written and opened again.
QImage renderSaved(fz_context *ctx, pdf_document *doc)
{
    fz_buffer *buffer = nullptr;
    fz_output *out = nullptr;
    fz_stream *stream = nullptr;
    pdf_document *reopened = nullptr;
    fz_pixmap *pix = nullptr;
    fz_var(buffer);
    fz_var(out);
    fz_var(stream);
    fz_var(reopened);
    fz_var(pix);
    fz_try(ctx)
    {
        buffer = fz_new_buffer(ctx, 4096);
        out = fz_new_output_with_buffer(ctx, buffer);
        pdf_write_document(ctx, doc, out, &pdf_default_write_options);
        // Closing writes out what is still pending; the buffer must be complete before it is read
        // as a file.
        fz_close_output(ctx, out);
        stream = fz_open_buffer(ctx, buffer);
        reopened = pdf_open_document_with_stream(ctx, stream);
        pix = fz_new_pixmap_from_page_number(ctx, reinterpret_cast<fz_document *>(reopened), 0, fz_identity,
                                             fz_device_rgb(ctx), 0);
    }
    fz_always(ctx)
    {
        // After an early error some of these are still null, which the drop functions accept. The
        // pixmap is independent of the document and outlives it.
        pdf_drop_document(ctx, reopened);
        fz_drop_stream(ctx, stream);
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) pix = nullptr;
    return takeImage(ctx, pix);
}

// The colour at a point given in PDF user space (origin bottom left).
QColor colourAt(const QImage &page, double x, double y)
{
    // Image rows count from the top, PDF heights from the bottom: the point (105, 105) is column
    // 105, row 195. The height must be above 0, since 0 would give row 300, one past the last.
    return page.pixelColor(int(x), int(kPageSize - y));
}

// Left half red; right half blue, or fully transparent when `transparent`.
QString writePicture(const QString &folder, int width, int height, bool transparent)
{
    // The format decides whether the saved PNG has an alpha channel, which is what the two kinds
    // of picture are for.
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(Qt::blue));
    // Half the width, rounded down: columns 0 to 19 of a picture 40 wide.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, QColor(Qt::red));
    // Size and transparency, written as 1 or 0, are part of the name, so different pictures in one
    // folder do not overwrite each other.
    const QString path = folder + QStringLiteral("/seal-%1x%2-%3.png").arg(width).arg(height).arg(transparent);
    return image.save(path) ? path : QString();
}

// Leaves a little room on each channel for rounding when the picture is scaled and drawn.
bool isRed(const QColor &c)
{
    return c.red() > 240 && c.green() < 15 && c.blue() < 15;
}

bool isWhite(const QColor &c)
{
    return c.red() > 240 && c.green() > 240 && c.blue() > 240;
}

}

class TestPdfAppearance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layersOfTheSeal();
    void drawnSize_data();
    void drawnSize();
    void pictureRendersInsideTheRect_data();
    void pictureRendersInsideTheRect();
    void emptyRectGetsNoAppearance();
    void unreadablePictureChangesNothing();
    void blankAppearance();

private:
    pdf_annot *newWidget(fz_rect rect, int flags = 4);

    // Lives as long as the test object, so pictures of all tests share it, while the MuPDF members
    // below are made anew each time.
    QTemporaryDir m_dir;
    fz_context *m_ctx = nullptr;
    pdf_document *m_doc = nullptr;
    pdf_page *m_page = nullptr;
    pdf_annot *m_widget = nullptr;
};

// Runs before each data row too, so no widget or object is carried over from the row before.
void TestPdfAppearance::init()
{
    QVERIFY(m_dir.isValid());
    m_ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QVERIFY(m_ctx);
    QVERIFY(makePage(m_ctx, &m_doc, &m_page));
}

// Goes from the inside out, with the context last because each drop call needs it. Pointers are
// cleared since the same object serves the next test, which may not make a widget.
void TestPdfAppearance::cleanup()
{
    pdf_drop_annot(m_ctx, m_widget);
    m_widget = nullptr;
    fz_drop_page(m_ctx, reinterpret_cast<fz_page *>(m_page));
    m_page = nullptr;
    pdf_drop_document(m_ctx, m_doc);
    m_doc = nullptr;
    fz_drop_context(m_ctx);
    m_ctx = nullptr;
}

// The fixture keeps the widget and drops it in cleanup(). A second call overwrites the pointer, so
// a test that makes several must drop the earlier one itself.
pdf_annot *TestPdfAppearance::newWidget(fz_rect rect, int flags)
{
    m_widget = makeWidget(m_ctx, m_page, rect, flags);
    return m_widget;
}

void TestPdfAppearance::layersOfTheSeal()
{
    // 200 wide and 100 high, and away from the page's corner, which shows below that the form
    // boxes start at 0 0 and not at the widget's place.
    pdf_annot *widget = newWidget(fz_make_rect(50, 60, 250, 160));
    QVERIFY(widget);
    const QString picture = writePicture(m_dir.path(), 40, 20, true);
    QCOMPARE(updateAppearance(m_ctx, widget, "Signer", "cn=Signer", picture.toUtf8().constData()), QByteArray());

    pdf_obj *obj = pdf_annot_obj(m_ctx, widget);
    // 132 is 4 + 128: the flag set by newWidget stays and the update adds another.
    QCOMPARE(pdf_dict_get_int(m_ctx, obj, PDF_NAME(F)), 132);
    pdf_obj *top = pdf_dict_getp(m_ctx, obj, "AP/N");
    QVERIFY(pdf_is_stream(m_ctx, top));
    QCOMPARE(rectOf(m_ctx, top, PDF_NAME(BBox)), QList<float>({0, 0, 200, 100}));
    // The outer form draws nothing itself; it only calls FRM, which calls the layers n0 to n3 in
    // that order.
    QCOMPARE(streamBytes(m_ctx, top), QByteArray("q 1 0 0 1 0 0 cm /FRM Do Q\n"));

    pdf_obj *frm = xobject(m_ctx, top, "FRM");
    QVERIFY(pdf_is_stream(m_ctx, frm));
    // The form must be the same object by both ways, through the widget's DR and through its
    // appearance.
    QVERIFY(pdf_objcmp(m_ctx, pdf_dict_getp(m_ctx, obj, "DR/XObject/FRM"), frm) == 0);
    QCOMPARE(rectOf(m_ctx, frm, PDF_NAME(BBox)), QList<float>({0, 0, 200, 100}));
    QCOMPARE(streamBytes(m_ctx, frm), QByteArray("q 1 0 0 1 0 0 cm /n0 Do Q\n"
                                                 "q 0.0001 0 0 0.0001 0 0 cm /n1 Do Q\n"
                                                 "q 1 0 0 1 0 0 cm /n2 Do Q\n"
                                                 "q 1.35 0 0 1.35 7.5 7.5 cm /n3 Do Q\n"));
    // Three of the layers are blank: they hold just a comment and keep a box of 100 x 100 whatever
    // the widget's size. n2 carries the picture.
    for (const char *name : {"n0", "n1", "n3"}) {
        pdf_obj *layer = xobject(m_ctx, frm, name);
        QVERIFY2(pdf_is_stream(m_ctx, layer), name);
        QCOMPARE(rectOf(m_ctx, layer, PDF_NAME(BBox)), QList<float>({0, 0, 100, 100}));
        QCOMPARE(streamBytes(m_ctx, layer), QByteArray("% DSBlank\n"));
        pdf_obj *resources = pdf_dict_get(m_ctx, layer, PDF_NAME(Resources));
        // Only n0 has a resource dictionary, and it is empty. For the other two the length is
        // asked of a null object, which also gives 0.
        QCOMPARE(resources != nullptr, qstrcmp(name, "n0") == 0);
        QCOMPARE(pdf_dict_len(m_ctx, resources), 0);
    }
    pdf_obj *n2 = xobject(m_ctx, frm, "n2");
    QCOMPARE(rectOf(m_ctx, n2, PDF_NAME(BBox)), QList<float>({0, 0, 200, 100}));
    QCOMPARE(pdf_to_matrix(m_ctx, pdf_dict_get(m_ctx, n2, PDF_NAME(Matrix))).a, 1.0f);
    pdf_obj *images = pdf_dict_getp(m_ctx, n2, "Resources/XObject");
    QCOMPARE(pdf_dict_len(m_ctx, images), 1);
    // The name is built from the image's object number: object 12 would be called img12.
    const QByteArray imageName = QByteArray("img") + QByteArray::number(pdf_to_num(m_ctx, pdf_dict_get_val(m_ctx, images, 0)));
    QCOMPARE(QByteArray(pdf_to_name(m_ctx, pdf_dict_get_key(m_ctx, images, 0))), imageName);
    // MuPDF gives its predefined names fixed pointer values, so comparing the pointers compares
    // the names.
    QCOMPARE(pdf_dict_get(m_ctx, pdf_dict_get_val(m_ctx, images, 0), PDF_NAME(Subtype)), PDF_NAME(Image));
}

void TestPdfAppearance::drawnSize_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<int>("pictureWidth");
    QTest::addColumn<int>("pictureHeight");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QByteArray>("drawn");

    // The smaller of the two ratios is used for both sides: 200 / 400 is 0.5 and 100 / 400 is
    // 0.25, so 400 x 400 shrinks to 100 x 100.
    QTest::newRow("square into a wide box") << 200.f << 100.f << 400 << 400 << true << QByteArray("100 0 0 100");
    QTest::newRow("as wide as the box") << 200.f << 100.f << 400 << 200 << false << QByteArray("200 0 0 100");
    // Again the height decides: 0.25 times 100 x 400 gives 25 x 100.
    QTest::newRow("tall into a wide box") << 200.f << 100.f << 100 << 400 << false << QByteArray("25 0 0 100");
    // The box counts as 100 x 50, so the square picture becomes 50 x 50 and not 50.9.
    QTest::newRow("fractions dropped") << 100.9f << 50.9f << 100 << 100 << true << QByteArray("50 0 0 50");
    // The width of 0.5 drops to 0, which leaves nothing to fit into, and the picture is drawn at
    // its own 30 x 20.
    QTest::newRow("box below one unit") << 0.5f << 40.f << 30 << 20 << false << QByteArray("30 0 0 20");
}

void TestPdfAppearance::drawnSize()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(int, pictureWidth);
    QFETCH(int, pictureHeight);
    QFETCH(bool, transparent);
    QFETCH(QByteArray, drawn);

    pdf_annot *widget = newWidget(fz_make_rect(10, 10, 10 + width, 10 + height));
    QVERIFY(widget);
    const QString picture = writePicture(m_dir.path(), pictureWidth, pictureHeight, transparent);
    QCOMPARE(updateAppearance(m_ctx, widget, "Signer", "cn=Signer", picture.toUtf8().constData()), QByteArray());

    pdf_obj *n2 = pdf_dict_getp(m_ctx, pdf_annot_obj(m_ctx, widget), "AP/N/Resources/XObject/FRM/Resources/XObject/n2");
    pdf_obj *images = pdf_dict_getp(m_ctx, n2, "Resources/XObject");
    pdf_obj *image = pdf_dict_get_val(m_ctx, images, 0);
    const QByteArray name = pdf_to_name(m_ctx, pdf_dict_get_key(m_ctx, images, 0));
    // The two zeros put the picture in the lower left corner of the box; it is not centred in the
    // space left over.
    QCOMPARE(streamBytes(m_ctx, n2), "q " + drawn + " 0 0 cm /" + name + " Do Q\n");
    // The image keeps all its pixels; only the matrix in the stream makes it smaller.
    QCOMPARE(pdf_dict_get_int(m_ctx, image, PDF_NAME(Width)), pictureWidth);
    pdf_obj *mask = pdf_dict_get(m_ctx, image, PDF_NAME(SMask));
    // A soft mask is present just for the transparent picture, and it must be a grey image.
    QCOMPARE(mask != nullptr, transparent);
    if (mask)
        QCOMPARE(pdf_dict_get(m_ctx, mask, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray));
}

void TestPdfAppearance::pictureRendersInsideTheRect_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("saved");

    QTest::newRow("transparent, in memory") << true << false;
    QTest::newRow("transparent, saved") << true << true;
    QTest::newRow("opaque, saved") << false << true;
}

void TestPdfAppearance::pictureRendersInsideTheRect()
{
    QFETCH(bool, transparent);
    QFETCH(bool, saved);

    pdf_annot *widget = newWidget(fz_make_rect(100, 100, 200, 200));
    QVERIFY(widget);
    const QString picture = writePicture(m_dir.path(), 40, 40, transparent);
    // Has to be done before rendering, or MuPDF would draw the field in its own way and not from
    // the appearance under test.
    QVERIFY(markSigned(m_ctx, m_doc, widget));
    // The result is dropped on purpose: the call uses up changes left from making and signing the
    // widget, so the check after the update can only see the update's own.
    appearanceChanged(m_ctx, widget);
    QCOMPARE(updateAppearance(m_ctx, widget, "Signer", "cn=Signer", picture.toUtf8().constData()), QByteArray());
    QVERIFY(appearanceChanged(m_ctx, widget));
    const QImage page = saved ? renderSaved(m_ctx, m_doc) : renderPage(m_ctx, m_page);
    // A failed rendering gives a null image and stops here, before pixels are read from it.
    QCOMPARE(page.size(), QSize(300, 300));

    // The picture fills the 100 x 100 rectangle: red on the left, its right half shows the page.
    QVERIFY(isRed(colourAt(page, 105, 105)));
    // The 40 x 40 picture is enlarged to 100 x 100, so its red half ends at x = 150. This point
    // and the one before lie near opposite corners of that half.
    QVERIFY(isRed(colourAt(page, 145, 195)));
    const QColor right = colourAt(page, 175, 150);
    QVERIFY2(transparent ? isWhite(right) : right == QColor(Qt::blue), qPrintable(right.name()));
    // Five units outside the left, lower and upper edges, and one point far away: a picture drawn
    // too large or in the wrong place would colour one of them.
    for (const QPointF &outside : {QPointF(95, 150), QPointF(150, 95), QPointF(150, 205), QPointF(20, 280)})
        QVERIFY2(isWhite(colourAt(page, outside.x(), outside.y())), qPrintable(QString::number(outside.x())));
}

void TestPdfAppearance::emptyRectGetsNoAppearance()
{
    pdf_annot *widget = newWidget(fz_make_rect(50, 50, 50, 50));
    QVERIFY(widget);
    // No picture is needed for an invisible signature.
    QCOMPARE(updateAppearance(m_ctx, widget, "Signer", "cn=Signer", "/nonexistent/seal.png"), QByteArray());
    pdf_obj *obj = pdf_annot_obj(m_ctx, widget);
    // Nothing was written at all: no appearance, no resources, and the flags are still 4, not 132.
    QVERIFY(!pdf_dict_get(m_ctx, obj, PDF_NAME(AP)));
    QVERIFY(!pdf_dict_get(m_ctx, obj, PDF_NAME(DR)));
    QCOMPARE(pdf_dict_get_int(m_ctx, obj, PDF_NAME(F)), 4);
}

void TestPdfAppearance::unreadablePictureChangesNothing()
{
    QFile notAPicture(m_dir.filePath("broken.png"));
    QVERIFY(notAPicture.open(QIODevice::WriteOnly));
    // Begins like a PNG file, so it may be recognised by its first bytes, but has no image data to
    // decode.
    notAPicture.write("\x89PNG but nothing more");
    notAPicture.close();

    // The null path comes with a name and a text here, which makes it an error; with all three
    // null the call would clear the appearance instead.
    for (const QByteArray &path : {QFile::encodeName(m_dir.filePath("missing.png")),
                                   QFile::encodeName(notAPicture.fileName()), QByteArray()}) {
        pdf_annot *widget = newWidget(fz_make_rect(50, 50, 150, 100));
        QVERIFY(widget);
        QVERIFY(!updateAppearance(m_ctx, widget, "Signer", "cn=Signer", path.isNull() ? nullptr : path.constData())
                     .isEmpty());
        pdf_obj *obj = pdf_annot_obj(m_ctx, widget);
        // A failed update must leave the widget as it was, so the picture has to be read before
        // the dictionary is changed.
        QVERIFY(!pdf_dict_get(m_ctx, obj, PDF_NAME(AP)));
        QVERIFY(!pdf_dict_get(m_ctx, obj, PDF_NAME(DR)));
        QCOMPARE(pdf_dict_get_int(m_ctx, obj, PDF_NAME(F)), 4);
        // Dropped here because the next round's newWidget overwrites the pointer; cleared so that
        // cleanup() does not drop the last one twice.
        pdf_drop_annot(m_ctx, m_widget);
        m_widget = nullptr;
    }
}

void TestPdfAppearance::blankAppearance()
{
    // Starts with 132, the value a sealed widget ends up with, so the update should find nothing
    // to add.
    pdf_annot *widget = newWidget(fz_make_rect(10, 20, 110, 70), 132);
    QVERIFY(widget);
    const QString picture = writePicture(m_dir.path(), 40, 40, true);
    QCOMPARE(updateAppearance(m_ctx, widget, "Signer", "cn=Signer", picture.toUtf8().constData()), QByteArray());
    pdf_obj *obj = pdf_annot_obj(m_ctx, widget);
    // Kept to compare with later. It is borrowed from the widget, so it is not dropped.
    pdf_obj *frm = pdf_dict_getp(m_ctx, obj, "DR/XObject/FRM");

    // Cleared: no name, no picture; the seal's DR and F stay.
    QCOMPARE(updateAppearance(m_ctx, widget, nullptr, nullptr, nullptr), QByteArray());
    pdf_obj *blank = pdf_dict_getp(m_ctx, obj, "AP/N");
    QVERIFY(pdf_is_stream(m_ctx, blank));
    // The blank form's box is the widget's rectangle in page coordinates, while that of a picture
    // starts at 0 0.
    QCOMPARE(rectOf(m_ctx, blank, PDF_NAME(BBox)), QList<float>({10, 20, 110, 70}));
    QCOMPARE(streamBytes(m_ctx, blank), QByteArray("% DSBlank\n"));
    QVERIFY(pdf_is_dict(m_ctx, pdf_dict_get(m_ctx, blank, PDF_NAME(Resources))));
    QCOMPARE(pdf_dict_len(m_ctx, pdf_dict_get(m_ctx, blank, PDF_NAME(Resources))), 0);
    // The same pointer as before, so clearing neither removed nor rebuilt the form.
    QCOMPARE(pdf_dict_getp(m_ctx, obj, "DR/XObject/FRM"), frm);
    QCOMPARE(pdf_dict_get_int(m_ctx, obj, PDF_NAME(F)), 132);
    const QImage page = renderPage(m_ctx, m_page);
    // The picture was fitted as 50 x 50 at (10, 20), red up to x = 35, so this point would be red
    // if the old appearance were still drawn.
    QVERIFY(isWhite(colourAt(page, 30, 40)));
}

// QImage and QColor work without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestPdfAppearance)
#include "tst_pdfappearance.moc"
