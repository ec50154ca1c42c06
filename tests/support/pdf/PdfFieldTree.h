#ifndef PDFFIELDTREE_H
#define PDFFIELDTREE_H

#include <QByteArray>
#include <QString>

// Signed PDF files whose signature field is rebuilt as a field tree in a later revision, leaving
// the signed bytes as they are.
namespace PdfFieldTree {

// A copy of in at out where the merged field and widget named field become a field whose only kid
// is the widget; with underParent, the field also moves below a new field "Form" that carries its
// field type. Saved incrementally.
bool moveWidgetToKid(const QString &in, const QString &out, const QByteArray &field, bool underParent);

} // namespace PdfFieldTree

#endif
