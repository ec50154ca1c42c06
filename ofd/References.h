#ifndef REFERENCES_H
#define REFERENCES_H

#include <QString>
#include <QVector>

class CT_Reference;

// The files a signature covers, with the digest method of their check values.
class References
{
public:
    References();
    ~References();

    void setCheckMethod(const QString &checkMethod);
    // Releases the held entries and adopts list; null or the held list changes nothing.
    void setReferenceList(QVector<CT_Reference *> *list);

    QString CheckMethod;
    QVector<CT_Reference *> *ReferenceList; // owned

private:
    Q_DISABLE_COPY(References)
};

#endif
