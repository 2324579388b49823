// The record view: the values at the cursor (instantaneous, RMS and angle of
// the fundamental, digital states), primary and secondary values, the
// cursors by mouse and keys, zoom and pan.
#include "recorder/ui/recordview.h"

#include <QAction>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

// Three phase voltages of 100 V RMS (A at 0°, B at -120°, C at 120°) at
// 1000 Hz, 50 Hz; 200 samples, the trigger at sample 100; Ua with a ratio of
// 1000 (values in the file are secondary); a digital channel on from the trigger.
ComtradeRecord threePhases()
{
    ComtradeRecord r;
    r.lineFreq = 50;
    r.rates.append({1000, 200});
    r.triggerUs = 100'000;
    for (int s = 0; s < 200; ++s)
        r.time.append(s * 1000.0);
    const char *names[] = {"Ua", "Ub", "Uc"};
    for (int p = 0; p < 3; ++p) {
        ComtradeAnalog a;
        a.name = QString::fromLatin1(names[p]);
        a.unit = QStringLiteral("V");
        a.a = 0.5; // file counts are two per volt
        for (int s = 0; s < 200; ++s)
            a.raw.append(2 * 100 * std::numbers::sqrt2 *
                         std::cos(2 * std::numbers::pi * 50 * s / 1000 - p * 2 * std::numbers::pi / 3));
        a.rawMin = -283;
        a.rawMax = 283;
        r.analog.append(a);
    }
    r.analog[0].primary = 10000;
    r.analog[0].secondary = 10;
    r.analog[0].primaryValues = false;
    ComtradeDigital d;
    d.name = QStringLiteral("Пуск");
    for (int s = 0; s < 200; ++s)
        d.states.append(char(s >= 100 ? 1 : 0));
    r.digital.append(d);
    return r;
}

double number(const QTableWidget *t, int row, int column)
{
    return t->item(row, column)->text().section(QLatin1Char(' '), 0, 0).toDouble();
}

} // namespace

class TestRecordView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesAtTheCursor();
    void cursorsZoomAndPan();
};

void TestRecordView::valuesAtTheCursor()
{
    RecordView view;
    view.display(threePhases(), QStringLiteral("r.CFG"));
    const QTableWidget *t = view.values();
    QCOMPARE(t->rowCount(), 4);
    // At the trigger: the primary value of Ua is a thousand times the secondary.
    QCOMPARE(view.view().cursor, std::optional<double>(0));
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Ua"));
    QVERIFY(std::abs(number(t, 0, 2) - 100000) < 100);
    QCOMPARE(t->item(0, 3)->text(), QStringLiteral("0.0"));
    QVERIFY(std::abs(number(t, 1, 2) - 100) < 0.1);
    QCOMPARE(t->item(1, 3)->text(), QStringLiteral("-120.0"));
    QCOMPARE(t->item(2, 3)->text(), QStringLiteral("120.0"));
    QCOMPARE(t->item(3, 1)->text(), QStringLiteral("1"));

    QAction *secondary = view.findChild<QAction *>(QStringLiteral("SecondaryM"));
    QVERIFY(secondary->isEnabled());
    secondary->trigger();
    QVERIFY(std::abs(number(t, 0, 2) - 100) < 0.1);
    QVERIFY(std::abs(number(t, 0, 1) - 100 * std::numbers::sqrt2) < 0.1); // cos 0 at the trigger
    QCOMPARE(t->item(0, 1)->text().section(QLatin1Char(' '), 1), QStringLiteral("V"));

    // Unchecking a name hides its trace; the others keep their order.
    QTableWidget *table = view.values();
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    table->item(3, 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(view.view().analog, (QList<int>{0, 2}));
    QVERIFY(view.view().digital.isEmpty());
    QCOMPARE(table->item(1, 0)->foreground().color(), QColor(Qt::gray));
    QCOMPARE(table->item(2, 0)->foreground().color(), RecordPlot::analogColor(1));
    table->item(1, 0)->setCheckState(Qt::Checked);
    QCOMPARE(view.view().analog, (QList<int>{0, 1, 2}));

    // Fewer samples before the cursor than a cycle: no fundamental.
    view.canvas()->setCursorAt(-95, false);
    QCOMPARE(t->item(1, 2)->text(), QStringLiteral("—"));
    QCOMPARE(t->item(3, 1)->text(), QStringLiteral("0"));
}

void TestRecordView::cursorsZoomAndPan()
{
    RecordView view;
    view.display(threePhases(), QStringLiteral("r.CFG"));
    RecordCanvas *canvas = view.canvas();
    canvas->resize(900, 500);
    const PlotView all = view.view();
    QCOMPARE(all.fromMs, -100.0);
    QCOMPARE(all.toMs, 99.0);

    // Keys move the cursor by one sample, or ten with Shift.
    QTest::keyClick(canvas, Qt::Key_Right);
    QCOMPARE(*view.view().cursor, 1.0);
    QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(*view.view().cursor, -9.0);
    // A right click puts the second cursor on the nearest sample; the time between shows.
    canvas->setCursorAt(20.4, true);
    QCOMPARE(*view.view().cursor2, 20.0);
    QVERIFY2(view.cursorText().contains(QStringLiteral("Δt = 29.000 мс")), qPrintable(view.cursorText()));

    // The wheel zooms around the mouse; "+" and "-" around the cursor; Home fits.
    canvas->zoom(0.5, 0);
    QCOMPARE(view.view().fromMs, -50.0);
    QCOMPARE(view.view().toMs, 49.5);
    QTest::keyClick(canvas, Qt::Key_Minus);
    QVERIFY(view.view().toMs - view.view().fromMs > 99.5);
    // Never closer than four samples across, never beyond half the record beside it.
    for (int i = 0; i < 30; ++i)
        canvas->zoom(0.5, 0);
    QCOMPARE(view.view().toMs - view.view().fromMs, 4.0);
    canvas->zoom(100, 0);
    QCOMPARE(view.view().toMs - view.view().fromMs, 2 * 199.0);
    QTest::keyClick(canvas, Qt::Key_Home);
    QCOMPARE(view.view().fromMs, all.fromMs);
    QCOMPARE(view.view().toMs, all.toMs);

    // A drag pans by the distance moved; it does not move the cursor.
    const double cursor = *view.view().cursor;
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(500, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 100), canvas->mapToGlobal(QPointF(400, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(400, 100));
    QVERIFY(view.view().fromMs > all.fromMs);
    QCOMPARE(view.view().toMs - view.view().fromMs, all.toMs - all.fromMs);
    QCOMPARE(*view.view().cursor, cursor);
    // A click puts the cursor.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(600, 100));
    QVERIFY(*view.view().cursor != cursor);
}

QTEST_MAIN(TestRecordView)
#include "test_recordview.moc"
