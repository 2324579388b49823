// The rows of the measurement window without its widgets: the replies of the
// text protocol, limits and alarms with blinking and sounds, the display list
// in Config.ini, and the limits dialog's order check.
#include "measurements/measurementboard.h"

#include "common/inifile.h"

#include <QtTest>

namespace {

// Only name, primary and unit1 are set; every other value stays default-constructed, so a row
// built from it has no unit2 and no angle text.
RowValues quantity(const QString &name, const QString &primary, const QString &unit1 = QStringLiteral("А"))
{
    RowValues v;
    v.name = name;
    v.primary = primary;
    v.unit1 = unit1;
    return v;
}

// A board with one row of the given limits (the first value is not checked).
struct Fixture
{
    // list is declared before board so that it is constructed first; board is built from list in
    // its initializer.
    DisplayList list;
    MeasurementBoard board{list};

    // For each name, a display entry is made with unit "А" and the given mask, and its two sounds
    // are set to "up-" and "warn-" plus the name so tests can tell which sound plays. A first
    // value of 0.5 is then fed in, so the next update is the first one checked.
    explicit Fixture(quint16 mask = 0, const QStringList &names = {QStringLiteral("Ia")})
    {
        for (const QString &name : names) {
            TColorCheck &e = list.entry(name, QStringLiteral("А"), 0);
            e.alarms.mask = mask;
            e.alarms.sound[0] = QStringLiteral("up-") + name;
            e.alarms.sound[1] = QStringLiteral("warn-") + name;
            board.UpdateMeasurementRow(quantity(name, QStringLiteral("0.5")));
        }
    }
    const MeasurementRow &row(int i = 0) const { return board.rows().at(i); }
};

} // namespace

class TestMsrBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void measurementReply();
    void masksRebuildRows();
    void checkReply_data();
    void checkReply();
    void limits_data();
    void limits();
    void firstValueIsNotChecked();
    void blinkingAndSounds();
    void acknowledgedStaysSteady();
    void editingLimits();
    void limitOrder_data();
    void limitOrder();
    void displayListInConfigIni();
};

void TestMsrBoard::measurementReply()
{
    DisplayList list;
    MeasurementBoard board(list);
    QVERIFY(board.readMeasurementReply(
        R"(<MSR msrBmask="0x6" calcBmask="0x0"><S name="Ia" L="152.40;1.27;-25;А;А;extra;"/>)"
        R"(<S name="Ia" L="10;1;;кА;"/><S name="Ia" L="153.00;1.28;-24;А;А;"/><S name="F" L="50"/></MSR>)"));
    QCOMPARE(board.MsrMask, quint64(6));
    // Two Ia rows with unit А merge, the later values replacing the earlier (153.00 wins), while
    // Ia in кА becomes a separate row.
    QCOMPARE(board.rows().size(), 3); // same name, another unit: another row
    QCOMPARE(board.rows()[0].values.primary, QStringLiteral("153.00"));
    QCOMPARE(board.rows()[1].values.unit1, QStringLiteral("кА"));
    QCOMPARE(board.rows()[1].values.unit2, QString());
    // "10;1;;кА;" has an empty third field and ends after unit1, so unit2 stays empty and the row
    // reports no angle.
    QVERIFY(!board.rows()[1].hasAngle());
    QCOMPARE(board.rows()[2].values.primary, QString()); // "50" without its ";"
    // Every new row also adds an entry to the display list.
    QCOMPARE(list.entries.size(), 3);
    // A reply with an unknown node, or one that is not XML, is refused; an empty MSR with both
    // masks is accepted.
    QVERIFY(!board.readMeasurementReply("<MSR><X/></MSR>"));
    QVERIFY(!board.readMeasurementReply("not xml"));
    QVERIFY(board.readMeasurementReply(R"(<MSR msrBmask="0x6" calcBmask="0x0"/>)"));
}

void TestMsrBoard::masksRebuildRows()
{
    DisplayList list;
    MeasurementBoard board(list);
    QVERIFY(board.readMeasurementReply(R"(<MSR msrBmask="0x2" calcBmask="0x0"><S name="Ia" L="1;1;0;А;А;"/></MSR>)"));
    // With unchanged masks, rows build up: Ia and then Ib give two rows.
    QVERIFY(board.readMeasurementReply(R"(<MSR msrBmask="0x2" calcBmask="0x0"><S name="Ib" L="1;1;0;А;А;"/></MSR>)"));
    QCOMPARE(board.rows().size(), 2);
    // calcBmask changes from 0x0 to 0x2, so the old rows are dropped and only Ic remains.
    QVERIFY(board.readMeasurementReply(R"(<MSR msrBmask="0x2" calcBmask="0x2"><S name="Ic" L="1;1;0;А;А;"/></MSR>)"));
    QCOMPARE(board.rows().size(), 1);
    QCOMPARE(board.rows()[0].values.name, QStringLiteral("Ic"));
}

void TestMsrBoard::checkReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("value");
    // The name is trimmed of spaces. For type sel, V picks an entry of L counting from zero, so
    // V="1" gives "Вкл".
    QTest::newRow("sel") << R"(<CHK bmask="0x2"><S name=" Режим " type="sel" V="1" L="Откл;Вкл;"/></CHK>)" << true << "Вкл";
    // 70000 is over 65535, so the counter must not be narrowed to 16 bits.
    QTest::newRow("counter keeps its size")
        << R"(<CHK bmask="0x2"><S name="Режим" type="counter" V="70000" pr="0" L="Int"/></CHK>)" << true << "70000";
    QTest::newRow("unknown type") << R"(<CHK><S name="Режим" type="hex" V="1"/></CHK>)" << false << "";
    QTest::newRow("unknown node") << R"(<CHK><X name="Режим"/></CHK>)" << false << "";
}

void TestMsrBoard::checkReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, accepted);
    DisplayList list;
    MeasurementBoard board(list);
    QCOMPARE(board.readCheckReply(reply), accepted);
    if (accepted) {
        QCOMPARE(board.checks().size(), 1);
        QCOMPARE(board.checks()[0].name, QStringLiteral("Режим"));
        QTEST(board.checks()[0].value, "value");
    }
}

void TestMsrBoard::limits_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("state");
    // From the rows, the default upper limits behave as 3 for error and 2 for warning, and a value
    // must exceed a limit strictly: 3 is only a warning and 2 is no alarm. States are 1 for upper
    // error, 2 for upper warning, 3 for lower warning and 4 for lower error.
    const int upper = CheckErrUp | CheckWarUp, lower = CheckWarDown | CheckErrDown;
    QTest::newRow("no checks") << 0 << "100" << 0;
    QTest::newRow("warning") << upper << "2.5" << 2;
    QTest::newRow("error") << upper << "3.5" << 1;
    QTest::newRow("equal to the error limit") << upper << "3" << 2;
    QTest::newRow("equal to the warning limit") << upper << "2" << 0;
    QTest::newRow("low warning") << lower << "0.5" << 3;
    QTest::newRow("low error") << lower << "-1" << 4;
    // With only the error check on, 2.5 is below 3 and raises nothing, because the warning limit
    // is not checked.
    QTest::newRow("only the error limit") << int(CheckErrUp) << "2.5" << 0;
    // Values that do not parse as numbers, and empty text, never raise an alarm whatever the mask.
    QTest::newRow("not a number") << (upper | lower) << "NAN" << 0;
    QTest::newRow("empty") << (upper | lower) << "" << 0;
}

void TestMsrBoard::limits()
{
    QFETCH(int, mask);
    QFETCH(QString, value);
    // The fixture has already fed the unchecked first value, so this update is checked.
    Fixture f{quint16(mask)};
    f.board.UpdateMeasurementRow(quantity("Ia", value));
    QTEST(f.row().alarmState, "state");
    // inAlarm and the acknowledge action both follow a non-zero alarm state.
    QCOMPARE(f.row().inAlarm, f.row().alarmState != 0);
    QCOMPARE(f.board.acknowledgeEnabled(), f.row().alarmState != 0);
}

void TestMsrBoard::firstValueIsNotChecked()
{
    DisplayList list;
    list.entry("Ia", "А", 0).alarms.mask = CheckErrUp;
    MeasurementBoard board(list);
    // Even with CheckErrUp set, the first value of 100 leaves the state at 0; only the second
    // update is compared with the limit.
    board.UpdateMeasurementRow(quantity("Ia", "100"));
    QCOMPARE(board.rows()[0].alarmState, 0);
    board.UpdateMeasurementRow(quantity("Ia", "100"));
    QCOMPARE(board.rows()[0].alarmState, 1);
    QCOMPARE(alarmColor(1), 0xFF0000u);
}

void TestMsrBoard::blinkingAndSounds()
{
    Fixture f(AlarmSound | CheckErrUp | CheckWarUp, {"Ia", "Ib"});
    // Ia at 2.5 is a warning (state 2) and Ib at 5 an error (state 1).
    f.board.UpdateMeasurementRow(quantity("Ia", "2.5"));
    f.board.UpdateMeasurementRow(quantity("Ib", "5"));
    // Tick 1: both turn white, no sound; tick 2: both coloured, the first row's sound only.
    QCOMPARE(f.board.BlinkAlarms(), QString());
    QVERIFY(f.row(0).white && f.row(1).white);
    // On the coloured tick, only the first alarmed row's sound is returned, here Ia's warning
    // sound from sound[1].
    QCOMPARE(f.board.BlinkAlarms(), QStringLiteral("warn-Ia"));
    QVERIFY(!f.row(0).white && !f.row(1).white);
    QCOMPARE(f.board.BlinkAlarms(), QString());
    QCOMPARE(f.board.BlinkAlarms(), QStringLiteral("warn-Ia"));
    // Back inside the limits: the row leaves the alarm; the other one sounds.
    f.board.UpdateMeasurementRow(quantity("Ia", "1"));
    QVERIFY(!f.row(0).inAlarm);
    // After Ia returns inside its limits, this call is the white tick; the coloured one after it
    // returns Ib's error sound, sound[0].
    f.board.BlinkAlarms();
    QCOMPARE(f.board.BlinkAlarms(), QStringLiteral("up-Ib"));
}

void TestMsrBoard::acknowledgedStaysSteady()
{
    Fixture f(AlarmSound | CheckErrUp | CheckWarUp);
    f.board.UpdateMeasurementRow(quantity("Ia", "2.5"));
    f.board.BlinkAlarms();
    // Acknowledging during a white phase puts the colour back at once.
    f.board.acknowledge();
    QVERIFY(!f.row().white);
    // A worse state after an acknowledgement does not start the blinking or the sound again.
    f.board.UpdateMeasurementRow(quantity("Ia", "3.5")); // from warning to error
    QCOMPARE(f.row().alarmState, 1);
    for (int tick = 0; tick < 3; ++tick) {
        QCOMPARE(f.board.BlinkAlarms(), QString());
        QVERIFY(!f.row().white);
    }
    // Opening the limits dialog makes it blink again.
    f.board.alarmEditorOpened(0);
    f.board.BlinkAlarms();
    QVERIFY(f.row().white);
}

void TestMsrBoard::editingLimits()
{
    // Five is above the default error limit of 3, so the row goes into alarm.
    Fixture f(CheckErrUp);
    f.board.UpdateMeasurementRow(quantity("Ia", "5"));
    QVERIFY(f.row().inAlarm);
    AlarmLimits a;
    a.limit[0] = 10;
    a.mask = CheckErrUp | AlarmSound;
    // setAlarms checks the current value again under the new limit of 10, clears the alarm and the
    // acknowledge action, and writes the limits into the display list entry.
    f.board.setAlarms(0, a);
    QVERIFY(!f.row().inAlarm);
    QVERIFY(!f.board.acknowledgeEnabled());
    QCOMPARE(f.list.entries[0].alarms.limit[0], 10.0);
    f.board.UpdateMeasurementRow(quantity("Ia", "5"));
    QVERIFY(!f.row().inAlarm);
}

void TestMsrBoard::limitOrder_data()
{
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QList<double>>("limits");
    QTest::addColumn<QString>("message");
    // The four limits run upper error, upper warning, lower warning, lower error and must not rise
    // along that order; equal values pass.
    QTest::newRow("right order") << QList<bool>{true, true, true, true} << QList<double>{4, 3, 2, 1} << "";
    QTest::newRow("equal") << QList<bool>{true, true, true, true} << QList<double>{3, 3, 3, 3} << "";
    QTest::newRow("warning above error") << QList<bool>{true, true, false, false} << QList<double>{4, 5, 0, 0}
                                         << "Верхний аварийный\nменьше\nВерхний предупредительный";
    // A pair is compared only when both of its limits are enabled, so a disabled warning above the
    // error limit raises no message.
    QTest::newRow("disabled warning passes") << QList<bool>{true, false, false, false} << QList<double>{4, 5, 0, 0} << "";
    QTest::newRow("lower pair") << QList<bool>{false, false, true, true} << QList<double>{0, 0, 1, 2}
                                << "Нижний предупредительный\nменьше\nНижний аварийный";
}

void TestMsrBoard::limitOrder()
{
    QFETCH(QList<bool>, enabled);
    QFETCH(QList<double>, limits);
    // limitOrderViolation takes plain arrays of four, so the table columns are copied into them.
    const bool e[4] = {enabled[0], enabled[1], enabled[2], enabled[3]};
    const double l[4] = {limits[0], limits[1], limits[2], limits[3]};
    QTEST(limitOrderViolation(e, l), "message");
}

void TestMsrBoard::displayListInConfigIni()
{
    IniFile ini;
    // Count=5 is not trusted: loading stops at the first entry without a name. ErrUp1 is not a
    // number, so the default 3 is used, sErrUp1 is present but empty, and the missing sWarUp1
    // falls back to ".Default".
    ini.loadText("[Connect]\r\nMode=USB\r\n[Msr]\r\nCount=5\r\nName1=Ia\r\nDimension1=А\r\nErrUp1=abc\r\n"
                 "Mask1=6\r\nColor1=255\r\nCheck1=0\r\nsErrUp1=\r\nName2=Ub\r\nVisible2=0\r\n");
    DisplayList list;
    list.load(ini);
    QCOMPARE(list.entries.size(), 2); // entry 3 has no name: the list ends there
    QCOMPARE(list.entries[0].alarms.limit[0], 3.0); // not a number: the default
    QCOMPARE(list.entries[0].alarms.mask, 6);
    QCOMPARE(list.entries[0].alarms.sound[0], QString()); // present but empty
    QCOMPARE(list.entries[0].alarms.sound[1], QStringLiteral(".Default"));
    QVERIFY(!list.entries[0].check);
    QVERIFY(!list.entries[1].visible);
    list.entries[0].alarms.limit[1] = 2.5;
    // store keeps other sections such as Connect and writes Count as the real number of entries,
    // 2.
    list.store(ini);
    QCOMPARE(ini.value("Connect", "Mode"), QStringLiteral("USB"));
    QCOMPARE(ini.value("Msr", "WarUp1"), QStringLiteral("2.5"));
    QCOMPARE(ini.value("Msr", "Count"), QStringLiteral("2"));
    DisplayList back;
    back.load(ini);
    QCOMPARE(back.entries.size(), 2);
    back.entries.clear();
    // Storing an empty list removes the whole Msr section; the section is looked up without regard
    // to case.
    back.store(ini);
    QVERIFY(!ini.sections().contains("Msr", Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestMsrBoard)
#include "test_board.moc"
