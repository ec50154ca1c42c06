#include <QtTest>
class TestPdfLtv : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestPdfLtv)
#include "tst_pdfltv.moc"
