/*
 * Copies one element from a stream into a DOM tree, keeping the open element and the depth while
 * each start tag becomes a node with its attributes. The reader must stand on a start element.
 * Malformed or cut-off input ends the loop early and gives the part built so far.
 */
#include "XmlSubtree.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

QDomElement XmlSubtree::start(const QXmlStreamReader &reader, QDomDocument &document)
{
    QDomElement element = document.createElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute &attribute : reader.attributes())
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    return element;
}

QDomElement XmlSubtree::read(QXmlStreamReader &reader, QDomDocument &document)
{
    const QDomElement root = start(reader, document);
    document.appendChild(root);
    QDomElement current = root;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QDomElement child = start(reader, document);
            current.appendChild(child);
            current = child;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            // At the end of root the parent is the document, not an element, so current becomes
            // null just as depth reaches 0 and the loop stops.
            current = current.parentNode().toElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                current.appendChild(document.createCDATASection(reader.text().toString()));
            else if (!reader.isWhitespace())
                current.appendChild(document.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    return root;
}
