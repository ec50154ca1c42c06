#ifndef PAGES_H
#define PAGES_H

#include <QVector>

class Page;

// The page list of a document, in document order.
class Pages
{
public:
    Pages();
    ~Pages();

    QVector<Page *> *PageList; // owned

private:
    Q_DISABLE_COPY(Pages)
};

#endif
