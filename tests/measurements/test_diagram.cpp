// The vector diagram: its scales and arrows, and the picture checked at known
// points (an arrow's tip, nothing for an unknown angle).
#include "measurements/measurementboard.h"
#include "measurements/ui/vectorpainter.h"
#include "measurements/vectordiagram.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Builds a diagram row from its name, secondary value and angle texts. The colour is red unless
// given.
MeasurementRow row(const QString &name, const QString &secondary, const QString &angle, quint32 color = 0xFF0000)
{
    MeasurementRow r;
    r.values.name = name;
    r.values.secondary = secondary;
    r.values.angle = angle;
    r.color = color;
    return r;
}

const QColor kBackground(0xF0, 0xF0, 0xF0);

QImage render(const VectorDiagram &d)
{
    // The image is never cleared here, so the background read at (2, 2) shows that
    // paintVectorDiagram fills the area outside the circle.
    QImage image(d.width, d.width, QImage::Format_RGB32);
    QPainter painter(&image);
    paintVectorDiagram(painter, d, kBackground);
    return image;
}

} // namespace

class TestMsrDiagram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundScale_data();
    void roundScale();
    void scalesAndArrows();
    void directions_data();
    void directions();
    void penWidth();
    void pictureShowsTheTip();
    void unknownAngleDrawsNothing();
};

void TestMsrDiagram::roundScale_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("rounded");
    // RoundScale always moves up to the next step: 5.2 gives 6, 0.35 gives 0.4 and 10 gives 11,
    // while 0 stays 0.
    QTest::newRow("5.2") << 5.2 << 6.0;
    QTest::newRow("0.35") << 0.35 << 0.4;
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("10") << 10.0 << 11.0;
}

void TestMsrDiagram::roundScale()
{
    QFETCH(double, scale);
    QFETCH(double, rounded);
    QCOMPARE(RoundScale(scale), rounded);
}

void TestMsrDiagram::scalesAndArrows()
{
    // Ic has an empty angle and Ua is unticked below, so neither becomes an arrow.
    QList<MeasurementRow> rows = {row("Ia", "5", "0"), row("3I0", "50", "90"), row("Ib", "0", "45"),
                                  row("Ic", "9", "")};
    rows.append(row("Ua", "100", "30"));
    rows.last().vectorChecked = false;
    const VectorDiagram d = layoutVectorDiagram(rows, 300);
    // A width of 300 gives a radius of 145, centred at (150, 150).
    QCOMPARE(d.radius, 145);
    QCOMPARE(d.Imax, 6.0);   // only Ia and Ib are currents; Ic has no angle
    QCOMPARE(d.Umax, 55.0);  // 3I0 begins with a digit: a voltage
    QCOMPARE(d.currentLabel(), QStringLiteral("Imax: 6 A"));
    QCOMPARE(d.voltageLabel(), QStringLiteral("Umax: 55 В"));
    // Three arrows are drawn: Ia, 3I0 and Ib, in row order.
    QCOMPARE(d.phasors.size(), 3);
    QCOMPARE(d.phasors[0].length, 121); // 5 × 145 / 6, at most R / 1.1
    // Angle 0 points right from the centre, so only x grows, by the length 121.
    QCOMPARE(d.phasors[0].end, QPoint(150 + 121, 150));
    // A zero value gives an arrow of length 0 with no barbs.
    QCOMPARE(d.phasors[2].length, 0);
    QVERIFY(!d.phasors[2].barbs);
}

void TestMsrDiagram::directions_data()
{
    QTest::addColumn<QString>("angle");
    QTest::addColumn<QPoint>("end");
    // Value 10 scales to Umax = RoundScale(10) = 11, so the length is 10 × 145 / 11 ≈ 132. Screen
    // y grows downward, so 90 degrees subtracts from y.
    QTest::newRow("up") << "90" << QPoint(150, 150 - 132);
    QTest::newRow("down") << "-90" << QPoint(150, 150 + 132);
    QTest::newRow("left") << "180" << QPoint(150 - 132, 150);
}

void TestMsrDiagram::directions()
{
    QFETCH(QString, angle);
    const VectorDiagram d = layoutVectorDiagram({row("Ua", "10", angle)}, 300);
    QTEST(d.phasors[0].end, "end");
}

void TestMsrDiagram::penWidth()
{
    // The pen grows from 1 to 2 just above a width of 250.
    QCOMPARE(layoutVectorDiagram({}, 250).penWidth(), 1);
    QCOMPARE(layoutVectorDiagram({}, 251).penWidth(), 2);
}

void TestMsrDiagram::pictureShowsTheTip()
{
    const VectorDiagram d = layoutVectorDiagram({row("Ua", "10", "90", 0x0000FF)}, 300);
    const QImage image = render(d);
    const QPoint tip = d.phasors[0].end;
    // The pixel just below the tip of an upward arrow lies on the shaft, so it has the arrow's
    // colour.
    QCOMPARE(image.pixelColor(tip.x(), tip.y() + 1), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(150, 150 - 60), QColor(0, 0, 255)); // along the shaft
    QCOMPARE(image.pixelColor(2, 2), kBackground);                 // outside the circle
}

void TestMsrDiagram::unknownAngleDrawsNothing()
{
    // An angle of "---" gives no arrow at all, rather than one at 0 degrees.
    const QList<MeasurementRow> rows = {row("Ua", "10", "---", 0x0000FF)};
    const VectorDiagram d = layoutVectorDiagram(rows, 300);
    QVERIFY(d.phasors.isEmpty());
    const QImage withArrow = render(layoutVectorDiagram({row("Ua", "10", "0", 0x0000FF)}, 300));
    const QImage image = render(d);
    // The same row at angle 0 changes the picture, so the blank result below comes from the angle
    // and not from a row that never draws.
    QVERIFY(withArrow != image);
    // This scans where an arrow at 0 degrees would lie, right of the centre along y = 150.
    for (int x = 160; x < 280; ++x)
        QVERIFY(image.pixelColor(x, 150) != QColor(0, 0, 255));
}

QTEST_MAIN(TestMsrDiagram)
#include "test_diagram.moc"
