// The control panel's rules on the fixed panel: which buttons the rows allow,
// the breaker state from its contacts, the ten-second select window.
#include "measurements/controlpanel.h"
#include "measurements/measurementdescription.h"

#include <QtTest>

namespace {

// Rows of the fixed panel: 0 the control choice, 2 "Включение Разрешено",
// 4 "Запрет Управления".
struct Fixture
{
    // The description must be declared before the panel, because the panel is built from it and
    // members are initialised in declaration order.
    MeasurementDescription description;
    ControlPanel panel{description};
    // Every fixture starts from the fixed switch group, so rows 0, 2 and 4 exist before read()
    // feeds them.
    Fixture() { description.ParseMeasurementDescription(MeasurementDescription::fixedSwitchGroup()); }
    void read(int mode, int allowed, int forbidden)
    {
        // Each row of the fixed panel gets a value. Row 0 takes the mode, row 2 takes allowed, row
        // 4 takes forbidden, and every other row reads 0.
        for (int i = 0; i < description.switches.size(); ++i)
            panel.showRow(i, i == 0 ? mode : i == 2 ? allowed : i == 4 ? forbidden : 0);
        // The on contact is closed and the off contact is open, so the breaker reads as switched
        // on before the buttons are worked out.
        panel.setContacts(true, false);
        // Select starts enabled, so the select column shows what UpdateButtons decides from the
        // rows.
        panel.selectEnabled = true;
        panel.UpdateButtons(true);
    }
};

} // namespace

class TestMsrControlPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttons_data();
    void buttons();
    void breakerState_data();
    void breakerState();
    void selectWindow();
};

void TestMsrControlPanel::buttons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("allowed");
    QTest::addColumn<int>("forbidden");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("off");
    // Mode 0 takes away select, yet on and off still read true once openSelectWindow has run.
    QTest::newRow("switched off: no select") << 0 << 1 << 0 << false << true << true;
    QTest::newRow("with interlocks, all allowed") << 1 << 1 << 0 << true << true << true;
    QTest::newRow("switching on not allowed") << 1 << 0 << 0 << true << false << true;
    QTest::newRow("control forbidden") << 1 << 1 << 1 << true << true << false;
    // Mode 2 overrides both rows: allowed 0 and forbidden 1 still leave every button on.
    QTest::newRow("without interlocks") << 2 << 0 << 1 << true << true << true;
}

void TestMsrControlPanel::buttons()
{
    QFETCH(int, mode);
    QFETCH(int, allowed);
    QFETCH(int, forbidden);
    Fixture f;
    f.read(mode, allowed, forbidden);
    // Select is checked before the window opens; on and off only after openSelectWindow, as the
    // table expects.
    QTEST(f.panel.selectEnabled, "select");
    f.panel.openSelectWindow();
    QTEST(f.panel.onEnabled, "on");
    QTEST(f.panel.offEnabled, "off");
    QVERIFY(f.panel.relaysEnabled && f.panel.ledsEnabled);
}

void TestMsrControlPanel::breakerState_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("off");
    QTest::addColumn<QString>("picture");
    QTest::newRow("on") << true << false << "SWON";
    QTest::newRow("off") << false << true << "SWOFF";
    QTest::newRow("both") << true << true << "SW2ON";
    QTest::newRow("neither") << false << false << "SW2OFF";
}

void TestMsrControlPanel::breakerState()
{
    QFETCH(bool, on);
    QFETCH(bool, off);
    Fixture f;
    // A fresh panel whose contacts were never set shows SWNONE, before setContacts changes the
    // state.
    QCOMPARE(ControlPanel::breakerPicture(f.panel.breaker), QStringLiteral("SWNONE"));
    f.panel.setContacts(on, off);
    QTEST(ControlPanel::breakerPicture(f.panel.breaker), "picture");
}

void TestMsrControlPanel::selectWindow()
{
    Fixture f;
    f.read(1, 1, 0);
    f.panel.openSelectWindow();
    QCOMPARE(f.panel.delayText(), QStringLiteral(".........."));
    int ticks = 0;
    QStringList dots;
    // tick() returns true on the tick that closes the window. The loop counts only the ticks
    // before it, hence ticks + 1 below.
    while (!f.panel.tick()) {
        ++ticks;
        dots.append(f.panel.delayText());
    }
    QCOMPARE(ticks + 1, ControlPanel::kSelectTicks); // ten seconds of 500 ms ticks
    // The first tick still shows ten dots and the second shows nine, so each later tick drops one
    // dot.
    QCOMPARE(dots.first(), QStringLiteral(".........."));
    QCOMPARE(dots[1], QStringLiteral("........."));
    // Once the window has closed, the countdown text is empty, both switching buttons are off, and
    // a further tick no longer reports a close.
    QCOMPARE(f.panel.delayText(), QString());
    QVERIFY(!f.panel.onEnabled && !f.panel.offEnabled);
    QVERIFY(!f.panel.tick());
}

QTEST_GUILESS_MAIN(TestMsrControlPanel)
#include "test_controlpanel.moc"
