#ifndef DOCTEXT_H
#define DOCTEXT_H

#include <QString>

// A text of the editor as a merge of OFD texts produces it.
class DocText
{
public:
    DocText();

    double size = 0; // mm
    QString text;
};

#endif
