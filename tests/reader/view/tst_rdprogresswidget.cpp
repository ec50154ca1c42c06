/*
 * Checks the loading overlay's texts, geometry and hiding, and the painting of the tips strip, on
 * real widgets. The tests find the overlay's children by type or displayed text, so changing a
 * text breaks them even if the behaviour is the same.
 */
#include "rdprogresswidget.h"
#include "tipswidget.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

class TestRdProgressWidget : public QObject
{
    Q_OBJECT
private slots:
    void showsTitleAndValue();
    void layout();
    void hidesAfterFullProgress();
    void tipsStripPaint();

private:
    static QLabel* label(const RdProgressWidget& overlay, const QString& text);
};

// Null when no label shows exactly this text, so the percentage has to be set before its label is
// looked up.
QLabel* TestRdProgressWidget::label(const RdProgressWidget& overlay, const QString& text)
{
    for (QLabel* l : overlay.findChildren<QLabel*>()) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

void TestRdProgressWidget::showsTitleAndValue()
{
    RdProgressWidget overlay;
    QVERIFY(label(overlay, QStringLiteral("File is loading")));
    overlay.setValue(42);
    QCOMPARE(overlay.findChild<QProgressBar*>()->value(), 42);
    QVERIFY(label(overlay, QStringLiteral("42%")));
}

void TestRdProgressWidget::layout()
{
    RdProgressWidget overlay;
    overlay.setValue(42);
    overlay.resize(1000, 700);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // The bar is centred: 270 + 460 + 270 = 1000. The percentage begins at its right end, 270 +
    // 460 = 730, and the title ends at its top, 325 + 30 = 355.
    QCOMPARE(overlay.findChild<QProgressBar*>()->geometry(), QRect(270, 355, 460, 10));
    QCOMPARE(label(overlay, QStringLiteral("42%"))->geometry(), QRect(730, 350, 60, 20));
    QCOMPARE(label(overlay, QStringLiteral("File is loading"))->geometry(), QRect(270, 325, 460, 30));

    const QImage shot = overlay.grab().toImage();
    // The first point lies on the grey panel, the second to the left of it.
    QCOMPARE(shot.pixelColor(200, 320), QColor(231, 231, 231));
    QVERIFY(shot.pixelColor(150, 320) != QColor(231, 231, 231));
}

void TestRdProgressWidget::hidesAfterFullProgress()
{
    QWidget tab;
    tab.resize(800, 600);
    auto* overlay = new RdProgressWidget(&tab);
    // Hidden before the tab appears, so only setProgress() can make it visible.
    overlay->hide();
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));

    overlay->setProgress(99.9);
    QVERIFY(overlay->isVisible());
    // The percentage is cut off, not rounded, so 100% appears only when the work is complete.
    QVERIFY(label(*overlay, QStringLiteral("99%")));

    QElapsedTimer clock;
    clock.start();
    overlay->setProgress(100.0);
    QVERIFY(overlay->isVisible());
    QVERIFY(label(*overlay, QStringLiteral("100%")));
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->isVisible(), 5000);
    // The full bar stays visible for at least 300 ms before it hides.
    QVERIFY(clock.elapsed() >= 300);

    // The overlay can be used again after it has hidden itself.
    overlay->setProgress(10.0);
    QVERIFY(overlay->isVisible());
}

void TestRdProgressWidget::tipsStripPaint()
{
    TipsWidget tips;
    tips.topColor = QColor(245, 255, 250);
    tips.bottomColor = QColor(221, 249, 234);
    tips.icon = QPixmap(16, 16);
    tips.icon.fill(Qt::red);
    tips.resize(300, 35);
    const QImage shot = tips.grab().toImage();
    QCOMPARE(shot.pixelColor(12, 17), QColor(Qt::red));
    // Sampled right of the icon: blue runs from 250 at the top to 234 at the bottom, with a small
    // tolerance for interpolation.
    QVERIFY(qAbs(shot.pixelColor(200, 0).blue() - 250) <= 1);
    QVERIFY(qAbs(shot.pixelColor(200, 33).blue() - 234) <= 2);
}

QTEST_MAIN(TestRdProgressWidget)
#include "tst_rdprogresswidget.moc"
