/*
 * Splits path text into tokens, turns its commands into control points and samples those into
 * curve points that are drawn as a picture. GetALLPoss walks the tokens with a PathScan and calls
 * DrawPathCubic once per complete line or curve. Both point lists outlive a call, so text that
 * starts with "L" or "B" continues from the last control point of the text before it. drawImage
 * works apart from this path and touches neither list.
 */
#include "paththread.h"

#include <QPainter>
#include <QPolygon>
#include <QRandomGenerator>
#include <QStringList>
#include <QtMath>

#include <utility>

namespace {
// A token that is no number, or no finite one, counts as 0.
double coordinate(const QString& token)
{
    bool ok = false;
    const double value = token.toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0.0;
}

QPointF pointAt(const QStringList& tokens, int index)
{
    return QPointF(coordinate(tokens.at(index)), coordinate(tokens.at(index + 1)));
}

// Reads a command's points; the scan ends when one runs past the last token.
class PathScan
{
public:
    explicit PathScan(const QString& text) : tokens(text.split(QLatin1Char(' '))) {}

    // Tested before a token is read, as tokens.at needs a valid index.
    bool atEnd() const { return ended || index >= tokens.size(); }
    bool is(const char* command) const { return !atEnd() && tokens.at(index) == QLatin1String(command); }
    int position() const { return index; }
    void skip() { ++index; }

    // The command's points after its token; none, and the scan ends, when they are not all there.
    QVector<QPointF> take(int count)
    {
        QVector<QPointF> points;
        // The last coordinate sits at index + 2 * count, which must be a valid index. "M 10 20"
        // has three tokens and passes (0 + 2 < 3); "M 10" has two and ends the scan.
        if (index + 2 * count >= tokens.size()) {
            ended = true;
            return points;
        }
        for (int i = 0; i < count; ++i)
            points.append(pointAt(tokens, index + 1 + 2 * i));
        index += 1 + 2 * count;
        return points;
    }

private:
    const QStringList tokens;
    int index = 0;
    bool ended = false;
};
}

PathThread::PathThread(QObject* parent) : QObject(parent)
{
}

PathThread::~PathThread() = default;

void PathThread::GetALLPoss(QString qstrPos)
{
    PathScan scan(qstrPos);
    while (!scan.atEnd()) {
        const int start = scan.position();
        if (scan.is("M")) {
            const QVector<QPointF> points = scan.take(1);
            if (!points.isEmpty())
                controlPoints = points;
        }
        if (scan.is("C")) {
            // With the points gone, a following "L" or "B" has no start point to pick up.
            controlPoints.clear();
            scan.skip();
        }
        for (const auto& [command, count] : {std::pair<const char*, int>{"L", 1}, {"B", 3}}) {
            if (!scan.is(command))
                continue;
            const QVector<QPointF> points = scan.take(count);
            if (points.isEmpty())
                break;
            // The command starts at the last point read; without one, at its own points.
            QVector<QPointF> next;
            // After "M 0 0 L 10 0" the list holds both points, so a "B" takes (10,0) as the first
            // of its four control points.
            if (!controlPoints.isEmpty())
                next.append(controlPoints.constLast());
            controlPoints = next + points;
            DrawPathCubic(count);
        }
        // Splitting at single spaces leaves an empty token for each doubled space, and one for an
        // empty text.
        if (scan.is(""))
            scan.skip();
        // Guarantees progress: without it an unknown token would keep the loop on the same
        // position forever.
        if (!scan.atEnd() && scan.position() == start)
            scan.skip(); // no rule takes the token
    }
}

void PathThread::DrawPathCubic(int degree)
{
    QImage image(90, 30, QImage::Format_ARGB32);
    image.fill(0);
    // One start point plus the command's own give degree + 1 control points, so t covers one unit
    // in steps of 0.01: from 1 to 2 for a line, from 3 to 4 for a curve. A command without a start
    // point has only degree points and adds no curve points, though a picture is still emitted.
    for (double t = degree; t < controlPoints.size(); t += 0.01) {
        QPointF point;
        for (int i = 0; i < controlPoints.size(); ++i)
            point += controlPoints.at(i) * N(degree, i, t);
        curvePoints.append(point);
    }
    QPainter painter(&image);
    painter.setPen(QPen(QColor(255, 255, 255, 255), 1));
    for (int k = 1; k < curvePoints.size(); ++k)
        painter.drawLine(curvePoints.at(k - 1), curvePoints.at(k));
    // Painting ends before the image is handed to receivers.
    painter.end();
    emit imageDone(image);
}

double PathThread::N(int, int, double)
{
    return 1.0;
}

void PathThread::drawImage()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QBrush(Qt::blue, Qt::SolidPattern), 10.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    QPolygon polygon;
    for (int i = 0; i < 5; ++i)
        polygon << QPoint(QRandomGenerator::global()->bounded(500), QRandomGenerator::global()->bounded(500));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.end();
    emit imageDone(image);
}
