#ifndef MINTEXTUNIT_H
#define MINTEXTUNIT_H

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVector>

// The smallest unit of text a merge of OFD text objects works with: one run and its look.
class MinTextUnit : public QObject
{
    Q_OBJECT
public:
    explicit MinTextUnit(QObject* parent = nullptr);

    QColor fillColor;   // invalid until set
    QColor strokeColor; // invalid until set
    QFont font;
    double x = 0; // mm
    double y = 0; // mm
    QString text;
    double width = 0;  // mm
    double height = 0; // mm
    double size = 0;   // mm
    double weight = 0;
    QVector<double> deltaX; // the glyph advances, mm
};

#endif
