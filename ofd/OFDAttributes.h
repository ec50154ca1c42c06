#ifndef OFDATTRIBUTES_H
#define OFDATTRIBUTES_H

#include <QString>
#include <QXmlStreamAttributes>

class CT_Color;
class CT_ColorSpace;
class CT_DrawParam;
class CT_Font;
class CT_GraphicUnit;
class CT_Image;
class CT_Layer;
class CT_MultiMedia;
class CT_Path;
class CT_Text;
class OFD;
class Res;
class TextCode;
class ST_Array;
struct ST_Box;

// The attributes the package writer puts on a model object's element, in order, without the ID.
// Defaults are left out; a missing required value is logged and left out.

// 6 significant digits, the shorter of fixed and exponent notation, no trailing zeros.
QString shortNumber(double value);
// x, y, width and height in short form joined by blanks.
QString boxText(const ST_Box &box);
// The matrix that scales an image's unit square to its box: width 0 0 height 0 0.
QString ctmText(const ST_Box &box);
// True when the array has any text, so that an empty list never becomes an empty attribute.
bool holdsValues(const ST_Array &array);

// The text of a multimedia's ofd:MediaFile. A model read from a package holds the media file's full
// path; that is written relative to the resource's base folder (or as the bare file name), so that
// no path of this machine enters the package. Other texts are written as they are.
QString mediaFileText(const Res *res, const CT_MultiMedia *media);

QXmlStreamAttributes getAttributes(const OFD *ofd);
QXmlStreamAttributes getAttributes(const CT_ColorSpace *space);
QXmlStreamAttributes getAttributes(const CT_DrawParam *param);
QXmlStreamAttributes getAttributes(const CT_Font *font);
QXmlStreamAttributes getAttributes(const CT_MultiMedia *media);
QXmlStreamAttributes getAttributes(const CT_Layer *layer);
// The attributes every graphic object has.
QXmlStreamAttributes getAttributes(const CT_GraphicUnit *unit);
QXmlStreamAttributes getAttributes(const CT_Color *color);
// Only the text object's own attributes; likewise for paths and images.
QXmlStreamAttributes getAttributes(const CT_Text *text);
QXmlStreamAttributes getAttributes(const TextCode *code);
QXmlStreamAttributes getAttributes(const CT_Path *path);
QXmlStreamAttributes getAttributes(const CT_Image *image);

#endif
