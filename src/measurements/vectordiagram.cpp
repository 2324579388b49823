/*
 * Lays out the diagram in two passes over the same rows, skipping any row that takesPart rejects
 * in both. The first pass finds the largest secondary value among current rows, whose names start
 * with 'I', and among all other rows, which count as voltages. RoundScale then widens each maximum
 * into a scale. The second pass turns each remaining row into a phasor whose length is its value
 * scaled to the radius.
 */
#include "measurements/vectordiagram.h"

#include "common/numbers.h"
#include "measurements/measurementboard.h"

#include <cmath>

namespace {

int rnd(double x)
{
    return int(numbers::roundHalfEven(x));
}

bool takesPart(const MeasurementRow &row)
{
    const QString angle = row.values.angle.trimmed();
    // "---" is an angle the device does not know: no arrow can stand for it.
    return !row.values.name.isEmpty() && row.visible && row.vectorChecked && !angle.isEmpty() &&
           angle != QLatin1String("---");
}

bool isCurrent(const MeasurementRow &row)
{
    return row.values.name.startsWith(QLatin1Char('I'));
}

} // namespace

double RoundScale(double s)
{
    // The tolerance keeps 50 × 1.1 at 55: the product is a hair above it in binary.
    const double eps = 1e-9;
    // Values of 1 or more round up to whole numbers and smaller ones to tenths: 0.07 gives 0.77,
    // rounded up to 1, so the scale is 0.1.
    if (std::fabs(s) >= 1)
        return std::ceil(s * 1.1 - eps);
    return std::ceil(s * 10 * 1.1 - eps) / 10;
}

QString VectorDiagram::currentLabel() const
{
    return QStringLiteral("Imax: ") + numbers::format(Imax) + QStringLiteral(" A");
}

QString VectorDiagram::voltageLabel() const
{
    return QStringLiteral("Umax: ") + numbers::format(Umax) + QStringLiteral(" В");
}

VectorDiagram layoutVectorDiagram(const QList<MeasurementRow> &rows, int width)
{
    VectorDiagram d;
    d.width = width;
    d.centre = QPoint(width / 2, width / 2);
    // The 5-pixel margin matches the painter's outer circle, which is inset 5 pixels from each
    // edge.
    d.radius = d.centre.x() - 5;
    for (const MeasurementRow &row : rows) {
        if (!takesPart(row))
            continue;
        const double v = numbers::parseDouble(row.values.secondary);
        // Both maxima start at 0.
        double &scale = isCurrent(row) ? d.Imax : d.Umax;
        scale = std::max(scale, v);
    }
    d.Imax = RoundScale(d.Imax);
    d.Umax = RoundScale(d.Umax);
    for (const MeasurementRow &row : rows) {
        if (!takesPart(row))
            continue;
        Phasor p;
        p.name = row.values.name;
        p.color = row.color;
        const double scale = isCurrent(row) ? d.Imax : d.Umax;
        const double v = numbers::parseDouble(row.values.secondary);
        // For example, a value of 3 with radius 95 and a scale of 6 gives 47.5, which rounds half
        // to even to 48. A zero scale gives length 0 and avoids dividing by zero.
        p.length = scale == 0 ? 0 : rnd(v * d.radius / scale);
        p.angle = int(numbers::parseInt(row.values.angle));
        const double theta = p.angle * M_PI / 180.0;
        // The sine is subtracted because picture y points down, so positive angles turn
        // counter-clockwise on screen.
        p.end = QPoint(d.centre.x() + rnd(p.length * std::cos(theta)), d.centre.y() - rnd(p.length * std::sin(theta)));
        // Arrows of 10 pixels or less get no barbs or name.
        p.barbs = p.length > 10;
        d.phasors.append(p);
    }
    return d;
}
