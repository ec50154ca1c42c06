#ifndef MERGECT_TEXTS_H
#define MERGECT_TEXTS_H

#include <QObject>
#include <QVector>

class CT_Text;

// The frame of a merger of OFD text objects into lines and paragraphs; no step merges anything
// yet, so texts are left as they are.
class MergeCT_Texts : public QObject
{
    Q_OBJECT
public:
    MergeCT_Texts();

    // False: nothing was merged; the vector and its texts are untouched.
    bool execute(QVector<CT_Text*>* texts);
    void splitTextCode();
    void minSize();
    void mergeLine();
    void mergeParagraph();
};

#endif
