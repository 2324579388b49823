/*
 * Draws one record into a rectangle. PlotView says what is shown, and RecordPlot's constructor
 * turns it into a layout: a title strip, the trace rectangle split into analog lanes of equal
 * height with digital lanes below, and a scale per shown analog channel. paint then draws the
 * axis, the lanes and the marks, in that order. For wide views, reduceColumns and reduceStates
 * fold the samples in range into one entry per pixel column. RecordPlot keeps references to the
 * record and the view, so both must outlive it.
 */
#include "recorder/ui/recordplot.h"

#include "common/numbers.h"

#include <QDateTime>
#include <QLineF>
#include <QPainter>
#include <QTimeZone>
#include <cmath>

namespace {

const QColor kGrid(0xe4, 0xe4, 0xe4);
const QColor kZero(0xb0, 0xb0, 0xb0);
const QColor kText(0x20, 0x20, 0x20);
const QColor kDigitalFill(0x60, 0x90, 0xd0);

// 1, 2 or 5 times a power of ten, the smallest not below step.
double niceStep(double step)
{
    // Zero, negative, NaN and infinite steps give 1 rather than a logarithm of nothing.
    if (!(step > 0) || !std::isfinite(step))
        return 1;
    // For a step of 37, p is 10: 10 and 20 are below 37, and 50 is returned.
    const double p = std::pow(10.0, std::floor(std::log10(step)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= step)
            return m * p;
    return 10 * p;
}

// The pixel column of a sample time; a sample far outside the range (the one
// after it, across a long gap) goes to the edge column without overflowing.
int columnOf(double us, double fromUs, double perUs, int width)
{
    // A sample before fromUs, or a NaN column, goes to column 0; one past the end goes to width -
    // 1.
    const double c = std::floor((us - fromUs) * perUs);
    return c > 0 ? int(qMin(c, double(width - 1))) : 0;
}

struct StateColumn
{
    // A column can be both high and low when the state changes inside it; high then wins when it
    // is drawn.
    bool any = false, high = false, low = false;
};

// The states of a digital channel per pixel column, like reduceColumns.
QList<StateColumn> reduceStates(const ComtradeRecord &r, int channel, double fromUs, double toUs, int width)
{
    QList<StateColumn> out(width);
    const QByteArray &states = r.digital[channel].states;
    const double perUs = width / (toUs - fromUs);
    // Runs from sampleAt(fromUs) and stops after the first sample at or past toUs, which is
    // counted in the last column. There is no width check here, since the lane passed in is at
    // least one pixel wide.
    for (int s = r.sampleAt(fromUs); s < r.samples(); ++s) {
        const int c = columnOf(r.time[s], fromUs, perUs, width);
        StateColumn &col = out[c];
        col.any = true;
        (states[s] ? col.high : col.low) = true;
        if (r.time[s] >= toUs)
            break;
    }
    return out;
}

QString timeText(qint64 us)
{
    // Integer division drops the microseconds, and UTC keeps the device's clock unshifted.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, QTimeZone::utc());
    return t.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss.zzz"));
}

} // namespace

PlotView PlotView::all(const ComtradeRecord &record)
{
    PlotView v;
    if (record.samples() > 0) {
        v.fromMs = record.msFromTrigger(0);
        v.toMs = record.msFromTrigger(record.samples() - 1);
    }
    // A record with no samples or a single one still gets a 1 ms range, so xAt and msAt never
    // divide by zero.
    if (v.toMs <= v.fromMs)
        v.toMs = v.fromMs + 1;
    for (int i = 0; i < record.analog.size(); ++i)
        v.analog.append(i);
    for (int i = 0; i < record.digital.size(); ++i)
        v.digital.append(i);
    v.title = QStringLiteral("%1, %2 — пуск %3")
                  .arg(record.station, record.device, timeText(record.triggerUs));
    return v;
}

QList<PlotColumn> reduceColumns(const ComtradeRecord &r, int channel, double fromUs, double toUs, int width,
                                bool primary)
{
    QList<PlotColumn> out(qMax(0, width));
    // The list always has max(0, width) entries, all empty, when there is nothing to reduce.
    if (width <= 0 || !(toUs > fromUs) || r.samples() == 0)
        return out;
    const ComtradeAnalog &a = r.analog[channel];
    const double perUs = width / (toUs - fromUs);
    // The sample before the range and the one after it belong to the edge
    // columns, so that the trace runs on to both edges.
    for (int s = r.sampleAt(fromUs); s < r.samples(); ++s) {
        const double x = a.raw[s];
        // NaN samples are skipped, so a column holding only gaps stays empty and is not drawn.
        if (!std::isnan(x)) {
            const int c = columnOf(r.time[s], fromUs, perUs, width);
            PlotColumn &col = out[c];
            if (col.empty) {
                col.min = col.max = float(x);
                col.empty = false;
            } else {
                col.min = qMin(col.min, float(x));
                col.max = qMax(col.max, float(x));
            }
        }
        if (r.time[s] >= toUs)
            break;
    }
    // The extremes are taken on raw values and scaled afterwards. A negative factor swaps them:
    // with a = -2, factor 1, b = 0, raw 1..3 becomes -6..-2, hence the qMin and qMax.
    const double k = a.a * a.factor(primary), b = a.b * a.factor(primary);
    for (PlotColumn &col : out) {
        if (col.empty)
            continue;
        const float lo = float(k * col.min + b), hi = float(k * col.max + b);
        col.min = qMin(lo, hi);
        col.max = qMax(lo, hi);
    }
    return out;
}

RecordPlot::RecordPlot(const ComtradeRecord &record, const PlotView &view, const QRect &area)
    : m_record(record), m_view(view), m_area(area)
{
    // With no title only a 4 px gap is left above the lanes.
    const int top = area.top() + (view.title.isEmpty() ? 4 : kTitleHeight);
    const int digital = int(view.digital.size()) * kDigitalHeight;
    const int height = qMax(0, area.bottom() - kAxisHeight - top - digital);
    // Integer division: 335 px for three channels gives lanes of 111 px, and the 2 px left over
    // stay unused below the traces.
    m_analogHeight = view.analog.isEmpty() ? 0 : height / int(view.analog.size());
    // 8 px are kept free on the right, and the width is at least 1 so that time mapping never
    // divides by zero.
    m_traces = QRect(area.left() + kNameWidth, top, qMax(1, area.width() - kNameWidth - 8),
                     m_analogHeight * int(view.analog.size()) + digital);
    for (const int c : view.analog) {
        const double peak = record.analog[c].peak(view.primary);
        // The lane's edge sits 5% above the channel's peak, so the peak stays inside the lane; a
        // flat or non-finite channel gets a scale of 1.
        m_scale.append(peak > 0 && std::isfinite(peak) ? peak * 1.05 : 1);
    }
}

// Linear in time and the inverse of msAt: fromMs maps to the traces' left edge and toMs to left +
// width.
double RecordPlot::xAt(double ms) const
{
    return m_traces.left() + (ms - m_view.fromMs) * m_traces.width() / (m_view.toMs - m_view.fromMs);
}

double RecordPlot::msAt(double x) const
{
    return m_view.fromMs + (x - m_traces.left()) * (m_view.toMs - m_view.fromMs) / m_traces.width();
}

QRect RecordPlot::analogLane(int k) const
{
    return QRect(m_traces.left(), m_traces.top() + k * m_analogHeight, m_traces.width(), m_analogHeight);
}

QRect RecordPlot::digitalLane(int k) const
{
    return QRect(m_traces.left(), m_traces.top() + int(m_view.analog.size()) * m_analogHeight + k * kDigitalHeight,
                 m_traces.width(), kDigitalHeight);
}

double RecordPlot::yAt(int k, double value) const
{
    const QRect lane = analogLane(k);
    const double middle = lane.top() + lane.height() / 2;
    // Two pixels are kept free at each side: in a 110 px lane starting at 0, the middle is 55 and
    // a value equal to the scale lands at y 2.
    return middle - value / m_scale[k] * (lane.height() / 2 - 2);
}

QColor RecordPlot::analogColor(int k)
{
    static const QColor colors[] = {QColor(0xc0, 0x80, 0x00), QColor(0x00, 0x80, 0x00), QColor(0xc0, 0x00, 0x60),
                                    QColor(0x00, 0x50, 0xa0), QColor(0x70, 0x30, 0xa0), QColor(0x00, 0x80, 0x80),
                                    QColor(0x80, 0x50, 0x20), QColor(0x50, 0x50, 0x50)};
    // The colour follows the shown position, not the channel, cycling through eight colours; the
    // value table uses the same index so that names match their traces.
    return colors[k % int(std::size(colors))];
}

int RecordPlot::preferredHeight(const PlotView &view, int analogHeight)
{
    // The same vertical layout as the constructor, with two spare pixels.
    return (view.title.isEmpty() ? 4 : kTitleHeight) + int(view.analog.size()) * analogHeight +
           int(view.digital.size()) * kDigitalHeight + kAxisHeight + 2;
}

void RecordPlot::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(m_area, Qt::white);
    if (!m_view.title.isEmpty()) {
        painter.setPen(kText);
        painter.drawText(QRect(m_area.left() + 6, m_area.top(), m_area.width() - 12, kTitleHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, m_view.title);
    }
    paintAxis(painter);
    // The clip reaches left over the names column so that the channel names are drawn, but nothing
    // spills right of the traces.
    painter.setClipRect(m_traces.adjusted(-kNameWidth, 0, 0, 0));
    for (int k = 0; k < m_view.analog.size(); ++k)
        paintAnalog(painter, k);
    for (int k = 0; k < m_view.digital.size(); ++k)
        paintDigital(painter, k);
    painter.setClipRect(m_traces);
    // The trigger is always at 0 ms from the trigger, and paintMark skips it when it is out of
    // view.
    paintMark(painter, 0, triggerColor());
    if (m_view.cursor)
        paintMark(painter, *m_view.cursor, cursorColor());
    if (m_view.cursor2)
        paintMark(painter, *m_view.cursor2, cursor2Color());
    painter.restore();
}

void RecordPlot::paintAnalog(QPainter &painter, int k) const
{
    const int channel = m_view.analog[k];
    const ComtradeAnalog &a = m_record.analog[channel];
    const QRect lane = analogLane(k);
    painter.setPen(kGrid);
    painter.drawLine(lane.left() - kNameWidth, lane.bottom(), lane.right(), lane.bottom());
    painter.setPen(QPen(kZero, 1, Qt::DotLine));
    painter.drawLine(QPointF(lane.left(), yAt(k, 0)), QPointF(lane.right(), yAt(k, 0)));
    painter.setPen(analogColor(k));
    const QRect names = QRect(m_area.left() + 6, lane.top() + 2, kNameWidth - 12, lane.height() - 4);
    painter.drawText(names, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, a.name);
    painter.setPen(kText);
    painter.drawText(names, Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("±%1 %2").arg(numbers::format(numbers::roundHalfEven(m_scale[k], 3)), a.unit));

    // View times are milliseconds from the trigger; adding triggerOffsetUs turns them into the
    // record's own microsecond times.
    const double fromUs = m_view.fromMs * 1000 + double(m_record.triggerOffsetUs());
    const double toUs = m_view.toMs * 1000 + double(m_record.triggerOffsetUs());
    // One sample past the end is included so that the trace reaches the right edge.
    const int first = m_record.sampleAt(fromUs), last = qMin(m_record.samples() - 1, m_record.sampleAt(toUs) + 1);
    painter.setPen(analogColor(k));
    // When there are no more samples than pixels, the real samples are joined; a NaN ends the
    // current polyline, leaving a gap.
    if (last - first <= lane.width()) {
        // Zoomed in: the samples themselves, joined.
        QList<QPointF> line;
        for (int s = first; s <= last; ++s) {
            const double v = a.value(s, m_view.primary);
            if (std::isnan(v)) {
                painter.drawPolyline(line.constData(), int(line.size()));
                line.clear();
                continue;
            }
            line.append(QPointF(xAt(m_record.msFromTrigger(s)), yAt(k, v)));
        }
        painter.drawPolyline(line.constData(), int(line.size()));
        return;
    }
    // Each pixel column from its minimum to its maximum, joined to the next.
    const QList<PlotColumn> columns = reduceColumns(m_record, channel, fromUs, toUs, lane.width(), m_view.primary);
    QList<QLineF> lines;
    lines.reserve(2 * columns.size());
    const PlotColumn *previous = nullptr;
    for (int c = 0; c < columns.size(); ++c) {
        const PlotColumn &col = columns[c];
        if (col.empty)
            continue;
        const double x = lane.left() + c;
        double top = yAt(k, col.max), bottom = yAt(k, col.min);
        // A column wholly above the previous one has its bar extended down to the previous
        // maximum, so neighbouring bars touch: previous 0..1 and this 3..4 draws from 4 down to 1.
        // The mirror case extends the top.
        if (previous && col.min > previous->max)
            bottom = yAt(k, previous->max);
        else if (previous && col.max < previous->min)
            top = yAt(k, previous->min);
        lines.append(QLineF(x, std::round(top), x, std::round(bottom)));
        previous = &col;
    }
    painter.drawLines(lines);
}

void RecordPlot::paintDigital(QPainter &painter, int k) const
{
    const int channel = m_view.digital[k];
    const QRect lane = digitalLane(k);
    painter.setPen(kText);
    QFont small = painter.font();
    // The smaller font is set between save and restore, so the analog lanes and the axis keep the
    // normal size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.save();
    painter.setFont(small);
    painter.drawText(QRect(m_area.left() + 6, lane.top(), kNameWidth - 12, lane.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_record.digital[channel].name);
    painter.restore();
    painter.setPen(kGrid);
    painter.drawLine(lane.left(), lane.bottom(), lane.right(), lane.bottom());

    const double fromUs = m_view.fromMs * 1000 + double(m_record.triggerOffsetUs());
    const double toUs = m_view.toMs * 1000 + double(m_record.triggerOffsetUs());
    const QList<StateColumn> columns = reduceStates(m_record, channel, fromUs, toUs, lane.width());
    const int high = lane.top() + 3, low = lane.bottom() - 2;
    // A step trace: on is a raised, filled bar; off the base line. Columns
    // without a sample (zoomed in) keep the state of the sample before them.
    bool state = false;
    QList<QPointF> steps;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].any)
            state = columns[c].high;
        const double x = lane.left() + c;
        if (state)
            painter.fillRect(QRectF(x, high, 1, low - high), kDigitalFill);
        const double y = state ? high : low;
        // On a change of level a point at the old level is added first, so the trace gets a
        // vertical edge in that column.
        if (!steps.isEmpty() && steps.last().y() != y)
            steps.append(QPointF(x, steps.last().y()));
        if (steps.isEmpty() || steps.last().y() != y)
            steps.append(QPointF(x, y));
    }
    // The last level is carried on to the lane's right edge.
    if (!steps.isEmpty())
        steps.append(QPointF(lane.right(), steps.last().y()));
    painter.setPen(digitalColor());
    painter.drawPolyline(steps.constData(), int(steps.size()));
}

void RecordPlot::paintAxis(QPainter &painter) const
{
    const double span = m_view.toMs - m_view.fromMs;
    // Aims at one tick every 90 px: a 100 ms span over 900 px asks for 10 ms steps, which niceStep
    // keeps at 10.
    const double step = niceStep(span / qMax(1.0, m_traces.width() / 90.0));
    const int axis = m_traces.bottom() + 1;
    painter.setPen(kText);
    painter.drawLine(m_traces.left(), axis, m_traces.right(), axis);
    // Starts at the first multiple of the step not below fromMs, and the small tolerance keeps a
    // tick that falls exactly on toMs despite rounding.
    for (double t = std::ceil(m_view.fromMs / step) * step; t <= m_view.toMs + step * 1e-9; t += step) {
        const int x = int(std::lround(xAt(t)));
        painter.setPen(kGrid);
        painter.drawLine(x, m_traces.top(), x, axis - 1);
        painter.setPen(kText);
        painter.drawLine(x, axis, x, axis + 4);
        // A tick within a millionth of a step of zero is shown as 0, not as a tiny remainder or
        // "-0".
        const double shown = std::abs(t) < step * 1e-6 ? 0 : t;
        painter.drawText(QRect(x - 50, axis + 4, 100, kAxisHeight - 4), Qt::AlignHCenter | Qt::AlignTop,
                         numbers::format(numbers::roundHalfEven(shown, 6)));
    }
    painter.drawText(QRect(m_area.left() + 6, axis + 4, kNameWidth - 12, kAxisHeight - 4),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("мс от пуска"));
}

void RecordPlot::paintMark(QPainter &painter, double ms, const QColor &color) const
{
    // Marks outside the time range are not drawn, even though the clip would hide them anyway.
    if (ms < m_view.fromMs || ms > m_view.toMs)
        return;
    const int x = int(std::lround(xAt(ms)));
    painter.setPen(QPen(color, 1));
    painter.drawLine(x, m_traces.top(), x, m_traces.bottom());
}
