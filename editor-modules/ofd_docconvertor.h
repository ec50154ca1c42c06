#ifndef OFD_DOCCONVERTOR_H
#define OFD_DOCCONVERTOR_H

#include "docpage.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class CT_Color;
class CT_Image;
class CT_Layer;
class CT_PageBlock;
class CT_Path;
class CT_Signature;
class CT_Text;
class Document;
class DocPassage;
class ID_Table;
class OFD;
class Page;
class QImage;
class QPainterPath;
class RdOfdConverter;
class Signature;
class Signatures;
class TextCode;
struct OfdDrawData;

// Turns a package read into the OFD model into a hidden editable document: one page per OFD page,
// its content painted into one transparent page image, saved as "<index>.png" in the document's
// page-image folder. Runs on the GUI thread: it makes widgets.
class OFD_DocConvertor : public QObject
{
    Q_OBJECT
public:
    // The kind of a segment of abbreviated path data.
    enum DrawPathType { PathNone = 0, PathMove = 1, PathLine = 2, PathCurve = 3, PathClose = 5 };

    // A page image or snapshot is made only up to this many pixels a side.
    static constexpr int kMaxImageSide = 8192;

    OFD_DocConvertor();
    ~OFD_DocConvertor() override;

    // The caller owns the passage and keeps the model alive as long as the passage is used: the
    // passage points into its resources and signatures. Null for a null model.
    DocPassage* ofd_to_doc(OFD* ofd);
    // As above; the passage holds the model itself and releases it after its pages.
    DocPassage* ofd_to_doc(QSharedPointer<OFD> ofd);
    // Builds the page with the zero-based index, adds it to the passage and saves its page image;
    // null when the page cannot be made.
    DocPage* buildDocPage(DocPassage* passage, Page* page, int index);
    // Builds the pages from index 10 below count that the passage does not hold yet.
    void ThreadShowPage(DocPassage* passage, QVector<Page*>* pages, int count);
    void insertLayer(DocPage* page, CT_Layer* layer, QImage* image);
    // Paths, then images, then texts of the block; nested blocks are not visited.
    void insertPageBlock(DocPage* page, CT_Layer* layer, CT_PageBlock* block, QImage* image);

    // Each paints one object into the page image as the reader draws it.
    void insertCT_Path(DocPage* page, DocPage::Layer layer, CT_Path* path, QImage* image);
    void insertCT_Image(DocPage* page, DocPage::Layer layer, CT_Image* image, QImage* pageImage);
    void insertCT_Text(DocPage* page, DocPage::Layer layer, CT_Text* text, QImage* image);
    // Adds one segment of path data to the painter path.
    void drawPath(QPainterPath* path, DrawPathType type, QList<QPointF> points);
    // Black when the colour cannot be resolved.
    QColor ctColorToQColor(CT_Color* color);
    // 75 (bold) from 500 on, else 50.
    int getWeight(int weight);
    void insertCT_Path1(DocPage* page, CT_Layer* layer, CT_Path* path);

    // One editable text block per run of the text object, its first baseline on the run's.
    void insertCT_TextTest(DocPage* page, DocPage::Layer layer, CT_Text* text);

    // One seal block for the signature of the package's first signature list: its verified record
    // and picture where its stamp annotation says; nothing without signed information or stamp.
    void insertCT_Seal(DocPage* page, DocPage::Layer layer, Signature* signature);

    static DocPage::Layer layerOf(const CT_Layer* layer);

private:
    // The first document of the source package, or null.
    Document* document() const;
    ID_Table* idTable() const;
    const RdOfdConverter& records();
    // Paints the records and releases them.
    static void paintRecords(QList<OfdDrawData*>& list, QImage* image);
    // The folder of the package's "OFD.xml" when it lies in the working root, else empty.
    QString packageFolder() const;
    QString pageImageFolder() const;
    void insertTextRun(DocPage* page, DocPage::Layer layer, const CT_Text& text, const TextCode& run,
                       const QColor& color, const QString& family);
    QString familyOf(const CT_Text& text) const;
    void addSeals(DocPage* page, const Signatures& signatures);
    // The entry of the first signature list whose first signature is this one, or null.
    const CT_Signature* entryOf(const Signature* signature) const;

    OFD* ofd = nullptr; // the source package; not owned
    std::unique_ptr<RdOfdConverter> converter; // for the source package's ID table
};

#endif
