#ifndef PDFFIELDTREE_H
#define PDFFIELDTREE_H

#include <QByteArray>
#include <QString>

// Signed PDF files whose signature field is rebuilt as a field tree in a later revision, leaving
// the signed bytes as they are.
namespace PdfFieldTree {

enum class Shape {
    KidWidget,    // the merged field and widget become a field whose only kid is the widget
    UnderParent,  // that field also moves below a new field "Form" that carries its field type
    LoopedParent, // and "Form" lists the field twice and itself among its kids
    NoWidget,     // the merged field loses its widget: out of the page's annotations, no widget keys
};

// A copy of in at out where the field of that name takes the shape; saved incrementally.
bool reshapeField(const QString &in, const QString &out, const QByteArray &field, Shape shape);

} // namespace PdfFieldTree

#endif
