/*
 * Paints a laid-out diagram onto any painter in three steps: fill the square with the background,
 * draw the polar grid, then draw each phasor in list order so later arrows lie on top. The grid is
 * an inset filled circle, four dotted rings, spokes every 30 degrees, axis captions sized to the
 * radius and a centre dot. Each phasor is a line from the centre to its end point, which is
 * already worked out; only phasors flagged for barbs also get two barbs and their name. The
 * painter's state is saved and restored around the whole drawing.
 */
#include "measurements/ui/vectorpainter.h"

#include "common/numbers.h"
#include "common/ui/fonts.h"
#include "measurements/vectordiagram.h"

#include <QPainter>
#include <cmath>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

// Halves go to the even neighbour, as in the layout, so the grid and the arrows round alike.
int rnd(double x)
{
    return int(numbers::roundHalfEven(x));
}

// Screen y grows downwards, so the sine is subtracted: 90 degrees at length R gives a point R
// pixels above the centre.
QPoint polar(const QPoint &centre, double length, double degrees)
{
    const double t = degrees * M_PI / 180.0;
    return QPoint(centre.x() + rnd(length * std::cos(t)), centre.y() - rnd(length * std::sin(t)));
}

void paintGrid(QPainter &p, const VectorDiagram &d, const QColor &background)
{
    const int w = d.width, R = d.radius;
    const QPoint c = d.centre;
    p.setPen(QPen(kSilver, 1, Qt::SolidLine));
    p.setBrush(background);
    p.drawEllipse(QRect(5, 5, w - 10, w - 10));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSilver, 1, Qt::DotLine));
    // The rings sit at whole fifths of the radius: R = 120 gives a step of 24 and rings at 96, 72,
    // 48 and 24.
    const int step = rnd(R / 5.0);
    for (int n = 4; n >= 1; --n)
        p.drawEllipse(c, n * step, n * step);
    // Spokes start 6 pixels out so they leave the centre dot clear.
    for (int a = 0; a < 360; a += 30)
        p.drawLine(polar(c, 6, a), polar(c, R, a));
    // Captions are a tenth of the radius, capped at 10 points; a radius under 10 gives size 0 and
    // no captions at all.
    const int size = std::min(R / 10, 10);
    if (size > 0) {
        p.setFont(fonts::points(fonts::Family::Arial, size));
        p.setPen(kGrey);
        const int ascent = p.fontMetrics().ascent();
        // The positions name the text's top left corner.
        p.drawText(QPoint(c.x() + R - size - 5, c.y() + 2 + ascent), QStringLiteral("0°"));
        p.drawText(QPoint(c.x() + 3, c.y() - R + 3 + ascent), QStringLiteral("+90°"));
        p.drawText(QPoint(c.x() + 3, c.y() + R - size - 8 + ascent), QStringLiteral("-90°"));
        p.drawText(QPoint(c.x() - R + 3, c.y() + 2 + ascent), QStringLiteral("180°"));
    }
    p.setPen(kSilver);
    p.setBrush(kSilver);
    p.drawEllipse(c, 2, 2);
    p.setBrush(Qt::NoBrush);
}

void paintPhasor(QPainter &p, const VectorDiagram &d, const Phasor &a)
{
    const QColor colour = QColor::fromRgb(a.color);
    p.setPen(QPen(colour, d.penWidth(), Qt::SolidLine, Qt::FlatCap));
    const QPoint c = d.centre, e = a.end;
    // A zero-length phasor draws no line.
    if (e != c)
        p.drawLine(c, e);
    if (!a.barbs)
        return;
    // The angle is taken in screen coordinates, and turning it by ±160 degrees gives two 7-pixel
    // barbs that point back towards the centre.
    const double m = std::atan2(double(e.y() - c.y()), double(e.x() - c.x()));
    for (double turn : {160.0, -160.0}) {
        const double t = m + turn * M_PI / 180.0;
        p.drawLine(e, QPoint(e.x() + rnd(7 * std::cos(t)), e.y() + rnd(7 * std::sin(t))));
    }
    p.setFont(fonts::points(fonts::Family::Arial, 8));
    p.setPen(colour);
    // The name goes beside the tip on the side away from the centre: left of a tip right of the
    // centre, and above a tip above it.
    const int x = e.x() > c.x() ? e.x() - 15 : e.x() + 2;
    const int y = e.y() < c.y() ? e.y() - 15 : e.y() + 2;
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), a.name);
}

} // namespace

void paintVectorDiagram(QPainter &painter, const VectorDiagram &diagram, const QColor &background)
{
    // Saving here keeps the pen, brush and font changes in the helpers from reaching the caller's
    // painter.
    painter.save();
    painter.fillRect(QRect(0, 0, diagram.width, diagram.width), background);
    paintGrid(painter, diagram, background);
    for (const Phasor &phasor : diagram.phasors)
        paintPhasor(painter, diagram, phasor);
    painter.restore();
}
