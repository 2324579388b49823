// The drawing of a record: the min/max reduction per pixel column, and known
// pixels of a drawn record (the trigger line, a sine crossing its zero line,
// a digital channel's step).
#include "recorder/ui/recordplot.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

// One analog channel raw = s (a = 2, b = 1) at 1000 Hz, 1000 samples.
ComtradeRecord ramp()
{
    ComtradeRecord r;
    ComtradeAnalog a;
    a.a = 2;
    a.b = 1;
    for (int s = 0; s < 1000; ++s) {
        a.raw.append(s);
        r.time.append(s * 1000.0);
    }
    a.rawMax = 999;
    r.analog.append(a);
    r.rates.append({1000, 1000});
    return r;
}

// A 50 Hz sine of amplitude 100 at 1000 Hz, 200 samples, the trigger at
// 100 ms; a digital channel on from the trigger.
ComtradeRecord sine()
{
    ComtradeRecord r;
    r.lineFreq = 50;
    r.rates.append({1000, 200});
    r.triggerUs = 100'000;
    ComtradeAnalog a;
    a.name = QStringLiteral("Ua");
    a.unit = QStringLiteral("V");
    ComtradeDigital d;
    d.name = QStringLiteral("Пуск");
    for (int s = 0; s < 200; ++s) {
        r.time.append(s * 1000.0);
        a.raw.append(100 * std::sin(2 * std::numbers::pi * 50 * s / 1000));
        d.states.append(char(s >= 100 ? 1 : 0));
    }
    a.rawMin = -100;
    a.rawMax = 100;
    r.analog.append(a);
    r.digital.append(d);
    return r;
}

// Whether a pixel within one of (x, y) has the colour.
bool near(const QImage &image, double x, double y, const QColor &color)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(int(std::lround(x)) + dx, int(std::lround(y)) + dy) == color)
                return true;
    return false;
}

} // namespace

class TestRecordPlot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reduction();
    void knownPixels();
};

void TestRecordPlot::reduction()
{
    ComtradeRecord r = ramp();
    // Ten columns of a hundred samples each.
    QList<PlotColumn> c = reduceColumns(r, 0, 0, 1e6, 10, true);
    QCOMPARE(c.size(), 10);
    QCOMPARE(c[0].min, 1.0f);
    QCOMPARE(c[0].max, 199.0f);
    QCOMPARE(c[9].max, 1999.0f);
    // A range inside the record: the sample at its end joins the last column.
    c = reduceColumns(r, 0, 50'000, 150'000, 4, true);
    QCOMPARE(c[0].min, 101.0f);
    QCOMPARE(c[3].max, 301.0f);
    // Zoomed in further than the samples: columns without a sample stay empty.
    c = reduceColumns(r, 0, 10'000, 12'000, 100, true);
    QVERIFY(!c[0].empty);
    QVERIFY(c[1].empty);
    QVERIFY(!c[50].empty);
    // The sample after the range, across a gap no pixel count spans, joins the last column.
    ComtradeRecord gap = ramp();
    for (int s = 1; s < gap.samples(); ++s)
        gap.time[s] = 1e15 + s * 1000.0;
    c = reduceColumns(gap, 0, 0, 2000, 100, true);
    QVERIFY(!c[0].empty);
    QVERIFY(c[50].empty);
    QVERIFY(!c[99].empty);
    // Missing values are skipped; a negative multiplier turns the extremes round.
    r.analog[0].a = -2;
    for (int s = 0; s < 100; ++s)
        r.analog[0].raw[s] = s < 50 ? std::numeric_limits<double>::quiet_NaN() : s;
    c = reduceColumns(r, 0, 0, 1e6, 20, true);
    QVERIFY(c[0].empty);
    QCOMPARE(c[1].min, float(-2 * 99 + 1));
    QCOMPARE(c[1].max, float(-2 * 50 + 1));
}

void TestRecordPlot::knownPixels()
{
    const ComtradeRecord r = sine();
    PlotView view = PlotView::all(r);
    view.fromMs = -50;
    view.toMs = 50;
    QImage image(900, 300, QImage::Format_RGB32);
    const RecordPlot plot(r, view, image.rect());
    {
        QPainter painter(&image);
        plot.paint(painter);
    }
    const QRect lane = plot.analogLane(0);
    // The trigger line runs through the lanes.
    QCOMPARE(image.pixelColor(int(std::lround(plot.xAt(0))), lane.top() + 5), RecordPlot::triggerColor());
    QCOMPARE(image.pixelColor(int(std::lround(plot.xAt(0))), plot.digitalLane(0).top() + 1),
             RecordPlot::triggerColor());
    // The sine crosses its zero line (the lane's middle) 10 ms after the trigger, falling to its trough 5 ms later.
    QCOMPARE(plot.yAt(0, 0), double(lane.top() + lane.height() / 2));
    QVERIFY(near(image, plot.xAt(10), plot.yAt(0, 0), RecordPlot::analogColor(0)));
    QVERIFY(near(image, plot.xAt(15), plot.yAt(0, -100), RecordPlot::analogColor(0)));
    QVERIFY(!near(image, plot.xAt(15), plot.yAt(0, 100), RecordPlot::analogColor(0)));
    // The digital channel is off before the trigger and on after it.
    const double middle = plot.digitalLane(0).center().y();
    QCOMPARE(image.pixelColor(int(plot.xAt(-25)), int(middle)), QColor(Qt::white));
    QVERIFY(image.pixelColor(int(plot.xAt(25)), int(middle)) != QColor(Qt::white));
    // The whole record in fewer columns than samples draws from the reduction.
    view = PlotView::all(r);
    QImage narrow(300, 200, QImage::Format_RGB32);
    const RecordPlot small(r, view, narrow.rect());
    {
        QPainter painter(&narrow);
        small.paint(painter);
    }
    QVERIFY(near(narrow, small.xAt(-95), small.yAt(0, 100), RecordPlot::analogColor(0)));
    QVERIFY(near(narrow, small.xAt(-85), small.yAt(0, -100), RecordPlot::analogColor(0)));
}

QTEST_MAIN(TestRecordPlot)
#include "test_recordplot.moc"
