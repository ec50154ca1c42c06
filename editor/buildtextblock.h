#ifndef BUILDTEXTBLOCK_H
#define BUILDTEXTBLOCK_H

#include <QString>
#include <QTextCharFormat>
#include <QVector>

#include <memory>

class CT_Layer;
class DocTextBlock;
class DocTextLines;
class Doc_OFDConvertor;
class ID_Table;

// Turns one text block into OFD text objects on a layer, one for every run of text within one
// visual line and one character format, where the text edit shows it: each line's top and baseline
// come from the edit's layout, its pieces from its own character range. Fonts and colour spaces go
// through the converter. One builder converts one block.
class BuildTextBlock
{
public:
    BuildTextBlock();
    ~BuildTextBlock();

    void buildText(DocTextBlock* textBlock, CT_Layer* layer, ID_Table* idTable, Doc_OFDConvertor* convertor);
    // 400 below Qt's demi-bold (63), 700 from there on: the weights the reader draws regular and bold.
    static int getWeight(double qtWeight);

    void caculateLineHeight();
    void caculateBlockLine();
    void caculateLineContentWidth();
    void build();
    // The start x of a line for an alignment: AlignLeft, AlignRight, AlignHCenter or AlignJustify.
    double calculateTemp_x(int line, int align, double x);
    // Emits the text object of one piece; answers how far the next piece of the line starts.
    double buildSmall_cttext(QString text, QTextCharFormat format, double x, double y, int line, Qt::Alignment align);

private:
    Q_DISABLE_COPY(BuildTextBlock)

    // The alignment a line is laid out with: a justified paragraph's last line, a line before a
    // forced break and a line of one character stay left, as the edit shows them.
    Qt::Alignment lineAlignment(int line, Qt::Alignment paragraph) const;

    DocTextBlock* docTextBlock = nullptr;
    CT_Layer* ctLayer = nullptr;
    ID_Table* idTable = nullptr;
    Doc_OFDConvertor* convertor = nullptr;
    QVector<int> lineFontHeights;
    QVector<int> lineHeights;
    QVector<int> lineEnds;
    QVector<int> lineStarts;
    QVector<QString> lineTexts;
    QVector<int> blockStartLines;
    QVector<int> blockEndLines;
    QVector<double> blockStartYs;
    QVector<double> blockStartXs;
    QVector<double> lineWidths;
    // Per visual line, from the edit's layout: its top in the edit and its ascent, in pixels.
    QVector<double> lineTops;
    QVector<double> lineAscents;
    std::unique_ptr<DocTextLines> lines;
};

#endif
