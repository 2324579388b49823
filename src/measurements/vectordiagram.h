#pragma once
// The vector diagram's geometry: which rows take part, the current and
// voltage scales, and each arrow's end point on a square picture. Painting is
// ui/vectorpainter's.
#include <QList>
#include <QPoint>
#include <QString>

struct MeasurementRow;

// The scale rounded up with a margin of ten per cent: 5.2 gives 6, 0.35 gives 0.4.
double RoundScale(double s);

struct Phasor
{
    QString name;
    quint32 color = 0;
    int length = 0;
    int angle = 0;  // degrees, counter-clockwise from the positive x axis
    QPoint end;     // on the picture, y down
    bool barbs = false; // longer than 10 pixels: barbs and the name label
};

struct VectorDiagram
{
    int width = 0;
    QPoint centre;
    int radius = 0;
    double Imax = 0, Umax = 0;
    QList<Phasor> phasors;

    QString currentLabel() const; // "Imax: ... A"
    QString voltageLabel() const; // "Umax: ... В"
    int penWidth() const { return width < 251 ? 1 : 2; }
};

// The diagram of the rows on a square picture of the given width. A row takes
// part when it is visible, named, ticked and has a known angle.
VectorDiagram layoutVectorDiagram(const QList<MeasurementRow> &rows, int width);
