#ifndef XMLSUBTREE_H
#define XMLSUBTREE_H

class QDomDocument;
class QDomElement;
class QXmlStreamReader;

// Turns the element a stream reader stands on into a DOM element of its own document, so that
// one element of a large file can be read with the DOM while the rest streams by. Names are
// kept as written (no namespace processing) and text of white space only is dropped, as
// QDomDocument::setContent does.
class XmlSubtree
{
public:
    XmlSubtree() = delete;

    // The element with its attributes and everything inside it; the reader is left on its end.
    static QDomElement read(QXmlStreamReader &reader, QDomDocument &document);
    // The element with its attributes only; the reader does not move.
    static QDomElement start(const QXmlStreamReader &reader, QDomDocument &document);
};

#endif
