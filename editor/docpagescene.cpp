/*
 * Defines the constructor and destructor of a plain QGraphicsScene subclass.
 */
#include "docpagescene.h"

DocPageScene::DocPageScene(QObject* parent)
    : QGraphicsScene(parent)
{
}

DocPageScene::~DocPageScene() = default;
