// Measurements, clock and control against vdevice over both links: polls,
// limits, the clock, the breaker with select-before-operate, the choice
// writes and latch resets. Every device-changing command is counted in the
// device's log: it reaches the device exactly once, also when its reply is
// lost or garbled.
#include "devicerig.h"

#include "common/container.h"
#include "measurements/device/measurementdevice.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This description is copied into the work folder as VLM.smr for the Modbus link. Over USB the
// file is read from the device instead (see pollsChangeBetweenPolls).
const QString kDemoDescription = QStringLiteral(DEVICE_PROFILES "/demo/measurements.xml");
constexpr int kSwitchOff = 49, kSwitchOn = 48; // coils of the demo panel

// Rig, device and the window's state around one measurement device.
struct Bench
{
    VDevice device;
    // The work folder is removed with the Bench, so files written by one test never reach another.
    QTemporaryDir folder;
    // The rig is created only after the device has started, so it stays null when start() fails
    // early.
    std::unique_ptr<DeviceRig> rig;
    // Points into the rig's session: valid only while the rig lives, and null before start().
    MeasurementDevice *msr = nullptr;
    // Plays the window's automatic-reading switch. The device code reads it through autoReadOn and
    // clears it through switchAutoReadOff.
    bool autoRead = false;

    // Returns false if vdevice does not start with the given fault options or, for Modbus, if the
    // description cannot be copied.
    bool start(const QString &link, const QStringList &faults = {})
    {
        if (!device.start(link, faults))
            return false;
        rig = std::make_unique<DeviceRig>(device, link == QLatin1String("modbus"));
        msr = &rig->session->measurements;
        msr->workFolder = folder.path();
        msr->autoReadOn = [this] { return autoRead; };
        msr->switchAutoReadOff = [this] { autoRead = false; };
        // Only operation code 13 does anything here: it reads the control panel. Every other code
        // is ignored.
        msr->startOperation = [this](int code) {
            if (code == 13)
                msr->ReadControlPanel();
        };
        // Every password prompt is answered with the same password, so write commands are allowed
        // unless a test replaces this.
        rig->session->identification.AskPassword = [] { return QStringLiteral("1234"); };
        rig->dialogs.answers = {DialogResult::Yes}; // "Подключено устройство: ... Считать данные?"
        // Only the Modbus link needs the description on disk beforehand.
        if (link == QLatin1String("modbus")) {
            XmlDocument document;
            if (!ReadDocumentFile(kDemoDescription, document) ||
                !SaveDocumentFile(document, folder.filePath(QStringLiteral("VLM.smr"))))
                return false;
        }
        return true;
    }

    // Runs start() until the window's chain ends (a select waits for the user
    // without ending the operation).
    bool run(const std::function<void()> &start)
    {
        // The spy is created before start() runs, so a chain that ends synchronously inside
        // start() is still counted. In that case no wait is needed.
        QSignalSpy ended(msr, &MeasurementDevice::chainEnded);
        start();
        // The wait is up to 20 seconds.
        return ended.count() > 0 || ended.wait(20000);
    }
    bool poll() { return run([this] { msr->PollMeasurements(); }); }

    // QString::count counts substring occurrences, so a prefix such as "01 05" counts every coil
    // write in the log.
    int logged(const QString &frame) const { return int(device.log().count(frame)); }
    QString primary(const QString &name) const
    {
        // A negative index means no such row with unit "А", and then an empty value is returned.
        const int i = msr->board.rowIndex(name, QStringLiteral("А"));
        return i < 0 ? QString() : msr->board.rows().at(i).values.primary;
    }
};

// This gives the Modbus write-single-coil frame as vdevice logs it. For coil 49 and on it yields
// "01 05 00 31 FF 00". The coil takes two upper-case hex digits, so only coils up to 0xFF fit the
// byte.
QString coilFrame(int coil, bool on)
{
    return QStringLiteral("01 05 00 %1 %2 00").arg(coil, 2, 16, QLatin1Char('0')).toUpper().arg(on ? "FF" : "00");
}

} // namespace

class TestDeviceMeasurements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shared by the data functions so that those tests run once over each link.
    void links_data();
    void pollsChangeBetweenPolls();
    void pollsChangeBetweenPolls_data() { links_data(); }
    void limitCrossedAndAcknowledged();
    void clockGetAndSet();
    void clockGetAndSet_data() { links_data(); }
    void clockSetThatFailsSaysSo();
    void breakerOffAndOn();
    void breakerCommandSentOnceWhateverTheReply_data();
    void breakerCommandSentOnceWhateverTheReply();
    void selectTimesOut();
    void interlockForbidsSwitching();
    void choiceAndLatchResets();
    void refusedAccessIsNotNoDevice();
    void exceptionMidPollKeepsRows();
    void silenceMidPollStopsAutoRead();
};

void TestDeviceMeasurements::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestDeviceMeasurements::pollsChangeBetweenPolls()
{
    QFETCH(QString, link);
    Bench b;
    QVERIFY(b.start(link));
    QVERIFY(b.poll());
    QVERIFY(b.msr->outcome().ok);
    QCOMPARE(b.msr->board.rows().size(), 13);
    QCOMPARE(b.msr->board.checks().size(), 7);
    QVERIFY(!b.msr->board.clockDate.isEmpty());
    QVERIFY(b.msr->caption().startsWith(QStringLiteral("ИЗМЕРЕНИЕ И КОНТРОЛЬ - ")));
    QVERIFY(b.msr->caption().endsWith(QStringLiteral(" / ТЗР-7")));
    if (link == "usb")
        QVERIFY(QFileInfo::exists(b.folder.filePath("VLM.smr"))); // read from the device and kept
    // Automatic reading: each poll ends by re-arming the timer; the values move.
    b.autoRead = true;
    // The value from the first poll, before automatic reading is turned on.
    QStringList seen{b.primary("Ia")};
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(600); // the device's readings change every half second
        QVERIFY(b.poll());
        QVERIFY(b.msr->outcome().ok);
        seen.append(b.primary("Ia"));
    }
    // Successful polls never switch automatic reading off.
    QVERIFY(b.autoRead);
    QCOMPARE(b.msr->board.rows().size(), 13);
    // Four polls must show at least two different Ia values. On failure the message lists the
    // values seen.
    seen.removeDuplicates();
    QVERIFY2(seen.size() > 1, qPrintable(seen.join(' ')));
    // No activity indicator is left lit once the chain has ended, and the host is enabled again.
    QVERIFY(!b.msr->indicator());
    QVERIFY(b.rig->host.enabled);
}

void TestDeviceMeasurements::limitCrossedAndAcknowledged()
{
    Bench b;
    QVERIFY(b.start("usb"));
    TColorCheck &entry = b.msr->displayList.entry("Ia", "А", 0);
    entry.alarms.limit[0] = 100; // Ia is about 150 A
    // Checks the upper limit and asks for sound on a crossing.
    entry.alarms.mask = CheckErrUp | AlarmSound;
    QVERIFY(b.poll());
    const int ia = b.msr->board.rowIndex("Ia", "А");
    QCOMPARE(b.msr->board.rows()[ia].alarmState, 0); // a new row's first value is not checked
    QVERIFY(b.poll());
    // The second poll compares Ia with the 100 A limit and raises the alarm.
    QCOMPARE(b.msr->board.rows()[ia].alarmState, 1);
    QVERIFY(b.msr->board.acknowledgeEnabled());
    // The first tick's result is not checked. While the alarm stands unacknowledged, the following
    // tick returns "SystemHand".
    b.msr->systemTick();
    QCOMPARE(b.msr->systemTick(), QStringLiteral("SystemHand"));
    b.msr->board.acknowledge();
    // After acknowledgement the tick returns nothing. The row's white flag is off too, as in the
    // window test where the field stops blinking.
    QCOMPARE(b.msr->systemTick(), QString());
    QVERIFY(!b.msr->board.rows()[ia].white);
}

void TestDeviceMeasurements::clockGetAndSet()
{
    QFETCH(QString, link);
    Bench b;
    QVERIFY(b.start(link));
    QVERIFY(b.poll());
    // The device clock must not already show the target date, or the later comparison would prove
    // nothing.
    QVERIFY(!b.msr->board.clockDate.startsWith("31.12.2024"));
    // The injected clock fixes the time that SyncClock sends.
    b.msr->now = [] { return QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)); };
    QVERIFY(b.run([&] { b.msr->SyncClock(); }));
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Время успешно синхронизировано"));
    QVERIFY(b.poll());
    QCOMPARE(b.msr->board.clockDate, QStringLiteral("31.12.2024"));
    // Only hours and minutes are compared, because the device clock keeps running between the
    // setting and the poll.
    QVERIFY(b.msr->board.clockTime.startsWith("23:59"));
    if (link == "usb") {
        // Over either link the setting reaches the device exactly once.
        QCOMPARE(b.logged("TIMESET 1735689570"), 1);
    } else {
        QCOMPARE(b.logged("01 10 0B B8 00 06 0C 07 E8 00 0C 00 1F 00 17 00 3B 00 1E"), 1);
    }
}

void TestDeviceMeasurements::clockSetThatFailsSaysSo()
{
    // A device that answers the setting with an error is told apart from success.
    Bench b;
    QVERIFY(b.start("usb", {"--faults-on", "TIMESET", "--error-reply", "1+"}));
    QVERIFY(b.run([&] { b.msr->SyncClock(); }));
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Ошибка синхронизации"));
    QVERIFY(!b.msr->outcome().ok);
    // The failed setting is not retried: TIMESET is logged once.
    QCOMPARE(b.logged("TIMESET"), 1);
}

void TestDeviceMeasurements::breakerOffAndOn()
{
    Bench b;
    QVERIFY(b.start("modbus"));
    // Set as the window would when the control panel is visible.
    b.msr->controlShown = true;
    QVERIFY(b.poll());
    // After the poll the breaker reads as closed and selection is allowed.
    QCOMPARE(b.msr->panel.breaker, BreakerState::On);
    QVERIFY(b.msr->panel.selectEnabled);
    // Select starts the countdown at its full length and, with the breaker on, enables only
    // switching off.
    QVERIFY(b.run([&] { b.msr->Select(); }));
    QCOMPARE(b.msr->panel.countdown, ControlPanel::kSelectTicks);
    QVERIFY(b.msr->panel.offEnabled);
    // The QVERIFY inside the lambda checks that SwitchBreaker accepted the command, and run()
    // waits for its chain to end.
    QVERIFY(b.run([&] { QVERIFY(b.msr->SwitchBreaker(false)); }));
    QVERIFY(b.msr->outcome().ok);
    QCOMPARE(b.msr->panel.breaker, BreakerState::Off);
    // Each switching needs its own select. After switching off, only switching on is enabled.
    QVERIFY(b.run([&] { b.msr->Select(); }));
    QVERIFY(b.msr->panel.onEnabled);
    QVERIFY(b.run([&] { QVERIFY(b.msr->SwitchBreaker(true)); }));
    QCOMPARE(b.msr->panel.breaker, BreakerState::On);
    // Each coil is pulsed on exactly once: coil 49 for off and coil 48 for on.
    QCOMPARE(b.logged(coilFrame(kSwitchOff, true)), 1);
    QCOMPARE(b.logged(coilFrame(kSwitchOn, true)), 1);
    QVERIFY(b.rig->host.enabled);
}

// A lost or garbled reply leaves the breaker state unknown and asks the user to read it. An
// exception reply is reported as a failure to switch off.
void TestDeviceMeasurements::breakerCommandSentOnceWhateverTheReply_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("message");
    QTest::newRow("reply dropped") << QStringList{"--faults-on", "5", "--drop", "1"}
                                   << "Ответ на команду не получен. Состояние выключателя неизвестно: считайте его.";
    QTest::newRow("reply garbled") << QStringList{"--faults-on", "5", "--bad-crc", "1"}
                                   << "Ответ на команду не получен. Состояние выключателя неизвестно: считайте его.";
    QTest::newRow("exception") << QStringList{"--faults-on", "5", "--exception", "4:1"}
                               << "Ошибка Отключения выключателя";
}

void TestDeviceMeasurements::breakerCommandSentOnceWhateverTheReply()
{
    QFETCH(QStringList, faults);
    Bench b;
    QVERIFY(b.start("modbus", faults));
    b.msr->controlShown = true;
    QVERIFY(b.poll());
    QVERIFY(b.run([&] { b.msr->Select(); }));
    b.rig->dialogs.answers = {DialogResult::No}; // "Ошибка CRC. Игнорировать?"
    QVERIFY(b.run([&] { QVERIFY(b.msr->SwitchBreaker(false)); }));
    // Compared with the message column of the current row.
    QTEST(b.msr->outcome().message, "message");
    QVERIFY(!b.msr->indicator());
    // The failed command is dropped rather than kept pending, so later polls cannot send it again.
    QCOMPARE(b.msr->panel.pending.kind, PendingCommand::None);
    // Polls go on; the command is never taken up again.
    b.rig->dialogs.answers = {DialogResult::Yes};
    QVERIFY(b.poll());
    QVERIFY(b.poll());
    // After two more polls the off coil has still been written only once.
    QCOMPARE(b.logged(coilFrame(kSwitchOff, true)), 1);
    QVERIFY(b.rig->host.enabled);
}

void TestDeviceMeasurements::selectTimesOut()
{
    Bench b;
    QVERIFY(b.start("modbus"));
    b.msr->controlShown = true;
    QVERIFY(b.poll());
    // The host's finish count before the select, for checking that the select leaves the operation
    // open.
    const int finishes = b.rig->host.finishes;
    QVERIFY(b.run([&] { b.msr->Select(); }));
    QCOMPARE(b.rig->host.finishes, finishes); // the operation waits for the user
    QStringList dots;
    // One tick per countdown step, sampling the delay text after each.
    for (int tick = 0; tick < ControlPanel::kSelectTicks; ++tick) {
        b.msr->systemTick();
        dots.append(b.msr->panel.delayText());
    }
    // The dots shorten as the ticks pass and are gone when the countdown expires.
    QCOMPARE(dots[1], QStringLiteral("........."));
    QCOMPARE(dots.last(), QString());
    QVERIFY(!b.msr->panel.onEnabled && !b.msr->panel.offEnabled);
    // The expired select ends the operation that had been waiting for the user, disables both
    // switch buttons and refuses any switching.
    QCOMPARE(b.rig->host.finishes, finishes + 1);
    QVERIFY(!b.msr->SwitchBreaker(false));
    // The "01 05" prefix matches any coil write, so no coil was written at all.
    QCOMPARE(b.logged("01 05"), 0);
}

void TestDeviceMeasurements::interlockForbidsSwitching()
{
    Bench b;
    QVERIFY(b.start("modbus"));
    b.msr->controlShown = true;
    QVERIFY(b.poll());
    QVERIFY(b.run([&] { b.msr->Select(); }));
    // A closed breaker: "Включение Разрешено" is not lit, so switching on is refused.
    QVERIFY(!b.msr->panel.onEnabled);
    QVERIFY(!b.msr->SwitchBreaker(true));
    b.msr->Select(); // cancels
    // A second Select during the countdown stops it at once.
    QCOMPARE(b.msr->panel.countdown, 0);
    // "Отключено": the select itself is refused.
    QVERIFY(b.run([&] { b.msr->Choose(0, 0); }));
    QVERIFY(!b.msr->panel.selectEnabled);
    // Neither the refused switching nor the refused select wrote any coil.
    QCOMPARE(b.logged("01 05"), 0);
}

void TestDeviceMeasurements::choiceAndLatchResets()
{
    Bench b;
    QVERIFY(b.start("modbus"));
    b.msr->controlShown = true;
    QVERIFY(b.poll());
    // Choice row 0 takes value 2, written as one single-register write.
    QVERIFY(b.run([&] { b.msr->Choose(0, 2); }));
    QCOMPARE(b.msr->panel.row(0)->value, 2);
    QVERIFY(b.msr->panel.NoInterlocks);
    QCOMPARE(b.logged("01 06 0C 8B 00 02"), 1);
    // The two kinds of reset report different messages and write coils 16 and 17, each once with
    // value off.
    QVERIFY(b.run([&] { b.msr->ResetLatches(true); }));
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Фиксация сброшена"));
    QVERIFY(b.run([&] { b.msr->ResetLatches(false); }));
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Индикация сброшена"));
    QCOMPARE(b.logged(coilFrame(16, false)), 1);
    QCOMPARE(b.logged(coilFrame(17, false)), 1);
}

void TestDeviceMeasurements::refusedAccessIsNotNoDevice()
{
    Bench b;
    QVERIFY(b.start("modbus"));
    // An empty password stands for a cancelled prompt, so write access is never granted.
    b.rig->session->identification.AskPassword = [] { return QString(); }; // cancelled
    b.msr->controlShown = true;
    b.autoRead = true;
    // The poll itself needs no write access and succeeds.
    QVERIFY(b.poll());
    // With automatic reading the command rides on the next poll, which still ends well.
    b.msr->Choose(0, 2);
    QVERIFY(b.poll());
    QVERIFY(b.msr->outcome().ok);
    QVERIFY(b.autoRead);
    // Without write access the choice frame never reaches the device, yet the poll does not fail
    // and automatic reading stays on.
    QCOMPARE(b.logged("01 06 0C 8B"), 0);
    QVERIFY(b.run([&] { b.msr->SyncClock(); }));
    // A refused write is reported as missing write access, not as a device that is not connected.
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Нет доступа для записи в устройство"));
    QVERIFY(!b.rig->dialogs.showed(QStringLiteral("Устройство не подключено")));
}

void TestDeviceMeasurements::exceptionMidPollKeepsRows()
{
    Bench b;
    QVERIFY(b.start("modbus", {"--faults-on", "4", "--exception", "2:45+"}));
    QVERIFY(b.poll());
    // The first poll succeeds. The second meets the configured exception and reports a read error,
    // but the rows from before stay, the link is not lost and the host is enabled again.
    QVERIFY(b.msr->outcome().ok);
    QVERIFY(b.poll());
    QCOMPARE(b.msr->outcome().message, QStringLiteral("Ошибка считывания значений"));
    QCOMPARE(b.msr->board.rows().size(), 13);
    QVERIFY(!b.rig->lost);
    QVERIFY(b.rig->host.enabled);
}

void TestDeviceMeasurements::silenceMidPollStopsAutoRead()
{
    Bench b;
    QVERIFY(b.start("usb", {"--faults-on", "GETCHECK", "--silent-after", "1"}));
    b.autoRead = true;
    // The first poll succeeds. In the second the device falls silent after the configured request.
    QVERIFY(b.poll());
    QVERIFY(b.msr->outcome().ok);
    QVERIFY(b.poll());
    QCOMPARE(b.rig->host.failures, 1); // the one failure end
    // A silent device turns automatic reading off through switchAutoReadOff, and the last dialog
    // says that the device does not respond.
    QVERIFY(!b.autoRead);
    QVERIFY(!b.msr->indicator());
    QVERIFY(b.rig->dialogs.shown.last().text.startsWith(QStringLiteral("Устройство не отвечает")));
}

QTEST_GUILESS_MAIN(TestDeviceMeasurements)
#include "test_measurements.moc"
