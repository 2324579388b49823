#pragma once
// The drawing of a record, shared by the record view and "vlmctl records plot":
// analog channels stacked with their names and units, each on its own scale
// around its zero line, digital channels as step traces, the trigger marked,
// a time axis in milliseconds from the trigger, and the cursors. Long records
// are drawn from a min/max reduction per pixel column, so a draw costs the
// samples in view once, whatever the zoom. QtGui only: it paints on any
// QPaintDevice (a widget, or an image without a display).
#include "recorder/comtraderecord.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <optional>

class QPainter;

// What is shown: the time range, the channels, primary or secondary values, the cursors.
struct PlotView
{
    double fromMs = 0, toMs = 0;   // milliseconds from the trigger
    QList<int> analog, digital;    // indexes of the channels shown, top to bottom
    bool primary = true;
    std::optional<double> cursor, cursor2; // milliseconds from the trigger
    QString title;                 // a line above the traces; none when empty

    // The whole record, every channel.
    static PlotView all(const ComtradeRecord &record);
};

// The extremes of one channel in one pixel column; empty when no sample falls in it.
struct PlotColumn
{
    float min = 0, max = 0;
    bool empty = true;
};

// The samples of the time range [fromUs, toUs) (after the first sample), in
// width columns, as a·x + b in primary or secondary values.
QList<PlotColumn> reduceColumns(const ComtradeRecord &record, int channel, double fromUs, double toUs, int width,
                                bool primary);

class RecordPlot
{
public:
    static constexpr int kNameWidth = 150;  // the names and units, left of the traces
    static constexpr int kAxisHeight = 22;  // the time axis under the traces
    static constexpr int kTitleHeight = 20;
    static constexpr int kDigitalHeight = 16;
    static constexpr int kMinAnalogHeight = 40;

    RecordPlot(const ComtradeRecord &record, const PlotView &view, const QRect &area);

    void paint(QPainter &painter) const;

    // The traces' rectangle, and the mapping of time onto it.
    QRect traces() const { return m_traces; }
    double xAt(double ms) const;
    double msAt(double x) const;
    // The lane of the k-th shown analog and digital channel.
    QRect analogLane(int k) const;
    QRect digitalLane(int k) const;
    // The y of a value in the k-th shown analog lane; its zero line is the middle.
    double yAt(int k, double value) const;
    // The colour of the k-th shown analog channel, and of the marks.
    static QColor analogColor(int k);
    static QColor triggerColor() { return QColor(0xd0, 0x00, 0x00); }
    static QColor cursorColor() { return QColor(0x00, 0x40, 0xff); }
    static QColor cursor2Color() { return QColor(0x00, 0x90, 0x30); }
    static QColor digitalColor() { return QColor(0x20, 0x20, 0x20); }

    // The height a view of the record needs for lanes of a useful size.
    static int preferredHeight(const PlotView &view, int analogHeight = 110);

private:
    void paintAnalog(QPainter &painter, int k) const;
    void paintDigital(QPainter &painter, int k) const;
    void paintAxis(QPainter &painter) const;
    void paintMark(QPainter &painter, double ms, const QColor &color) const;

    const ComtradeRecord &m_record;
    const PlotView &m_view;
    QRect m_area, m_traces;
    int m_analogHeight = 0;
    QList<double> m_scale; // per shown analog channel: the value at the lane's edge
};
