#ifndef DOCPATHBLOCK_H
#define DOCPATHBLOCK_H

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>

class CT_Path;
class DocBlock;
class QPainterPath;

// A vector drawing a frame carries: its own drawing buffer, abbreviated path data drawn into it and
// parsed into uniform B-spline curves, and the OFD path objects that stand for it in the written
// document. The block owns those objects; the OFD writer writes copies.
class DocPathBlock : public QLabel
{
    Q_OBJECT
public:
    enum DrawType { Move = 1, Line = 2, Curve = 3, Close = 5 };

    explicit DocPathBlock(QWidget* parent = nullptr);
    ~DocPathBlock() override;

    void initia();
    void setBlock(DocBlock* _block);
    DocBlock* getBlock() const;
    void setLineColor(QColor color);
    void setFillColor(QColor color);
    void setLineWidth(double width);
    double getLineWidth() const;
    void setMiterLimit(double limit);
    void setStroke(bool flag);
    void SetLinePoint(QPointF point);
    QPointF GetLinePoint() const;
    // A buffer of the widget's size once it is (w + 5) x (h + 5), fully transparent.
    void resizeImage(int w, int h);
    const QImage* getCanvas() const;
    void UnEventFilter();

    // The uniform B-spline basis of degree 1, 2 and 3; other types take degree 2.
    static double N1(int i, double t);
    static double N2(int i, double t);
    static double N3(int i, double t);
    static double N(int type, int i, double t);
    void DrawPathCubic(int type);
    void PaintPathCubic();
    void GetALLPos(QString data);
    void GetCurrPos(QString data);
    void drawText();
    void drawPath(QPainterPath* path, DrawType type, QList<QPointF> points);
    const QVector<QPointF>& getControlPoints() const;
    const QVector<QPointF>& getCurvePoints() const;

    // The line from start to end, both in millimetres relative to the block's box.
    void AddLines(QPointF start, QPointF end);
    // The sample grid of a path table, 40 x 20 mm.
    void AddPaths();
    QVector<CT_Path*>& getCTPaths();
    void SetPathTableW(double width);
    double GetPathTableW() const;
    void SetPathTableH(double height);
    // In whole pixels, not millimetres.
    double GetPathTableH() const;
    void printPath();

signals:
    void signals_currrentPathBlock(DocPathBlock* pathBlock);

private slots:
    // For the path workers: their run draws the block's path data again, their picture is shown.
    void handleResults();
    void handleResultsQ(QImage image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int penWidth() const;
    // The last control point, or the origin when there is none, as the start of a segment.
    void restartFromLastPoint();
    void appendPath(const QString& data, bool fill);

    QString pathData; // abbreviated path data that handleResults draws
    QVector<QPointF> controlPoints;
    QVector<QPointF> curvePoints; // all curves so far
    QVector<CT_Path*> ctPaths;    // owned
    DocBlock* block = nullptr;
    QColor lineColor;
    QColor fillColor;
    double lineWidth = 0;
    double miterLimit = 0; // also the pen width when no line width is set
    bool stroke = true;
    QPointF linePoint;
    double tableWidth = 0;  // mm
    double tableHeight = 0; // mm
    QList<QString> tokens;
    QImage* canvas = nullptr; // owned
};

#endif
