/*
 * Tests a layer on its own, without a page or scene: which frames it lists, the stacking value it
 * gives them and who deletes them. A frame is listed in one layer at a time, and the layer deletes
 * the frames it still lists when it is destroyed. That is why the tests create listed frames with
 * new and leave them to the layer.
 */
#include "docblock.h"
#include "doclayer.h"
#include "docpage.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
// getBlocks() returns a new vector that the caller owns, so it is freed here and its contents are
// returned by value.
QVector<DocBlock*> listed(const DocLayer& layer)
{
    std::unique_ptr<QVector<DocBlock*>> blocks(layer.getBlocks());
    return *blocks;
}
}

class TestDocLayer : public QObject
{
    Q_OBJECT
private slots:
    void newLayers_data();
    void newLayers();
    void frameIsListedOnce();
    void frameMovesBetweenLayers();
    void removeKeepsFrameAndItsLayer();
    void stackingValueAppliesToLaterFrames();
    void blocksAreACopy();
    void deletesItsFrames();
};

void TestDocLayer::newLayers_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("body") << int(DocPage::Body);
    QTest::newRow("foreground") << int(DocPage::Foreground);
    QTest::newRow("background") << int(DocPage::Background);
}

void TestDocLayer::newLayers()
{
    QFETCH(int, kind);
    DocLayer layer(static_cast<DocPage::Layer>(kind));
    QCOMPARE(int(layer.getLayerType()), kind);
    QVERIFY(!layer.getPage());
    QVERIFY(!layer.getPassage());
    QVERIFY(listed(layer).isEmpty());
    QCOMPARE(int(DocLayer().getLayerType()), int(DocPage::Body));
}

void TestDocLayer::frameIsListedOnce()
{
    DocLayer layer(DocPage::Foreground);
    layer.setZValue(1000);
    DocBlock* frame = new DocBlock;
    layer.addBlock(frame);
    // The value 7 shows that adding a listed frame again changes nothing: a real second insertion
    // would set it back to 1000.
    frame->setZValue(7);
    layer.addBlock(frame);
    layer.addBlock(nullptr);
    QCOMPARE(listed(layer), QVector<DocBlock*>{frame});
    QCOMPARE(frame->zValue(), 7.0);
    QCOMPARE(frame->getLayer(), &layer);
    QCOMPARE(int(frame->Layer()), int(DocPage::Foreground));
}

void TestDocLayer::frameMovesBetweenLayers()
{
    DocLayer body(DocPage::Body);
    DocLayer background(DocPage::Background);
    background.setZValue(-1000);
    DocBlock* frame = new DocBlock;
    body.addBlock(frame);
    // Adding is enough to move a frame; the old layer drops it by itself. Listed in both, it would
    // be deleted twice.
    background.addBlock(frame);
    QVERIFY(!body.hasBlock(frame));
    QCOMPARE(listed(background), QVector<DocBlock*>{frame});
    QCOMPARE(frame->zValue(), -1000.0);
    QCOMPARE(int(frame->Layer()), int(DocPage::Background));
}

void TestDocLayer::removeKeepsFrameAndItsLayer()
{
    DocLayer layer;
    DocBlock* first = new DocBlock;
    DocBlock* second = new DocBlock;
    layer.addBlock(first);
    layer.addBlock(second);
    DocBlock stranger;
    layer.removeBlock(&stranger);
    layer.removeBlock(nullptr);
    QCOMPARE(listed(layer).size(), 2);
    layer.removeBlock(first);
    QCOMPARE(listed(layer), QVector<DocBlock*>{second});
    // A removed frame still points to its former layer, and deleting it must not disturb the
    // frames that remain.
    QCOMPARE(first->getLayer(), &layer);
    delete first;
    QCOMPARE(listed(layer), QVector<DocBlock*>{second});
}

void TestDocLayer::stackingValueAppliesToLaterFrames()
{
    DocLayer layer;
    DocBlock* a = new DocBlock;
    DocBlock* b = new DocBlock;
    layer.addBlock(a);
    layer.addBlock(b);
    layer.setZValue(5);
    DocBlock* c = new DocBlock;
    layer.addBlock(c);
    // A layer hands out its value when a frame is added, so a and b keep 0 and only c gets 5.
    QCOMPARE(a->zValue(), 0.0);
    QCOMPARE(b->zValue(), 0.0);
    QCOMPARE(c->zValue(), 5.0);
    QCOMPARE(listed(layer), (QVector<DocBlock*>{a, b, c}));
}

void TestDocLayer::blocksAreACopy()
{
    DocLayer layer;
    std::unique_ptr<QVector<DocBlock*>> empty(layer.getBlocks());
    // An empty layer gives an empty vector, not null.
    QVERIFY(empty && empty->isEmpty());
    layer.addBlock(new DocBlock);
    std::unique_ptr<QVector<DocBlock*>> copy(layer.getBlocks());
    copy->clear();
    QCOMPARE(listed(layer).size(), 1);
}

void TestDocLayer::deletesItsFrames()
{
    QPointer<DocBlock> a = new DocBlock;
    QPointer<DocBlock> b = new DocBlock;
    {
        DocLayer layer;
        layer.addBlock(a);
        layer.addBlock(b);
    }
    // QPointer turns null on deletion, so no freed frame is touched.
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
}

QTEST_MAIN(TestDocLayer)
#include "tst_doclayer.moc"
