#ifndef ST_ARRAY_H
#define ST_ARRAY_H

#include <QString>
#include <QStringList>

// A list of numbers written as one attribute value; the entries stay text, empty parts included.
class ST_Array
{
public:
    ST_Array();
    ST_Array(const QString &name, const QString &text, const QString &separator = QStringLiteral(" "));

    // The entry at i, or a null string outside the list.
    QString operator[](int i) const;

    QString name;
    QStringList values;
    QString text;
};

#endif
