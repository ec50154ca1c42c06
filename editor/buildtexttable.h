#ifndef BUILDTEXTTABLE_H
#define BUILDTEXTTABLE_H

#include <QVector>

class CT_Layer;
class CT_Path;
class DocTable;
class Doc_OFDConvertor;
class ID_Table;

// Writes one table block into the OFD model as a picture: the page over the table's frame (and 4
// pixels more to the right and below) at zoom 1, saved as a JPEG file in the working folder's
// "Doc_0/Res/", a multimedia resource for it and an image object over the picture's box. One
// builder converts one table.
class BuildTextTable
{
public:
    BuildTextTable();
    ~BuildTextTable();

    // Throws WritingFileException when the picture cannot be saved; nothing is added then.
    void buildTable(DocTable* table, CT_Layer* layer, ID_Table* idTable, Doc_OFDConvertor* convertor);
    void saveAsImage();

private:
    Q_DISABLE_COPY(BuildTextTable)

    DocTable* docTable = nullptr;
    CT_Layer* ctLayer = nullptr;
    ID_Table* idTable = nullptr;
    Doc_OFDConvertor* convertor = nullptr;
    QVector<CT_Path*> borderPaths; // owned; default table borders, not placed on the layer
};

#endif
