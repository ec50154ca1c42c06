#ifndef DOCPAGESCENE_H
#define DOCPAGESCENE_H

#include <QGraphicsScene>

// The scene of one editable page.
class DocPageScene : public QGraphicsScene
{
    Q_OBJECT
public:
    explicit DocPageScene(QObject* parent = nullptr);
    ~DocPageScene() override;
};

#endif
