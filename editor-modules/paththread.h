#ifndef PATHTHREAD_H
#define PATHTHREAD_H

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QVector>

// Reads abbreviated path data ("M x y", "L x y", "B x1 y1 x2 y2 x3 y3", "C") and, after each line or
// curve, draws every curve point derived so far into a small picture that it hands out by signal.
// Calls into one object must come from one thread at a time.
class PathThread : public QObject
{
    Q_OBJECT
public:
    explicit PathThread(QObject* parent = nullptr);
    ~PathThread() override;

    // Derives the curve points of the control points and draws all curve points kept so far.
    void DrawPathCubic(int degree);
    // The weight of a control point.
    double N(int degree, int index, double t);

signals:
    void imageDone(QImage image);

private slots:
    void drawImage();
    void GetALLPoss(QString qstrPos);

private:
    QVector<QPointF> controlPoints;
    QVector<QPointF> curvePoints; // never cleared: every picture shows them all
};

#endif
