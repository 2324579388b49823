// The measurement window over vdevice: the rows show the model, an alarm
// colours its field, the vector diagram and the control panel follow the
// poll. With VLM_SHOTS_DIR set (scripts/screenshots-measurements.sh runs it
// under Xvfb) the window's pictures for the user guide are written there.
#include "devicerig.h"

#include "common/container.h"
#include "measurements/device/measurementdevice.h"
#include "measurements/ui/tmsr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Does nothing unless VLM_SHOTS_DIR is set. The wait lets pending paint events run before the
// window is grabbed into <name>.png.
void shot(QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("VLM_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(300);
    window.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

class TestMsrWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowFollowsThePolls();
};

void TestMsrWindow::windowFollowsThePolls()
{
    VDevice device;
    QVERIFY(device.start("modbus"));
    QTemporaryDir work;
    XmlDocument description;
    QVERIFY(ReadDocumentFile(DEVICE_PROFILES "/demo/measurements.xml", description));
    QVERIFY(SaveDocumentFile(description, work.filePath("VLM.smr")));
    DeviceRig rig(device, true);
    MeasurementDevice &msr = rig.session->measurements;
    msr.workFolder = work.path();
    rig.session->identification.AskPassword = [] { return QStringLiteral("1234"); };
    // Ia gets an upper limit of 100 A without sound, so the second poll colours its field. Ia and
    // Ua also get their own display colours.
    TColorCheck &ia = msr.displayList.entry("Ia", "А", 0);
    ia.alarms.limit[0] = 100;
    ia.alarms.mask = CheckErrUp;
    ia.color = 0xC00000;
    msr.displayList.entry("Ua", "кВ", 0).color = 0x0000C0;

    TMsr window(msr, rig.dialogs);
    // Set before it is copied into the window. std::function is assigned by value, so a later
    // change to msr.startOperation would not reach the window.
    msr.startOperation = [&msr](int code) {
        if (code == 13)
            msr.ReadControlPanel();
    };
    window.startOperation = msr.startOperation;
    window.modbusMode = [] { return true; };
    window.show();
    window.showChecks(true);
    window.showVector(true);
    // Yes is queued before each poll for any question the chain asks. The spy is made before the
    // poll so that a synchronous end is counted.
    const auto poll = [&] {
        QSignalSpy ended(&msr, &MeasurementDevice::chainEnded);
        rig.dialogs.answers = {DialogResult::Yes};
        msr.PollMeasurements();
        return !ended.isEmpty() || ended.wait(20000);
    };
    QVERIFY(poll());
    QCOMPARE(window.windowTitle(), msr.caption());
    // Rows are found by object name, and the first row is "MsrRow0".
    auto *row = window.findChild<QWidget *>("MsrRow0");
    QVERIFY(row);
    QCOMPARE(row->findChild<QLineEdit *>("Primary")->text(), msr.board.rows()[0].values.primary);
    QCOMPARE(row->findChild<QLabel *>("Number")->text(), QStringLiteral("1."));
    QVERIFY(row->findChild<QCheckBox *>("Vector")->isEnabled());
    QVERIFY(window.findChild<QLineEdit *>("Date"));
    shot(window, "msr-values");

    // The first poll of a row is not checked, so only this second poll raises the Ia alarm.
    QVERIFY(poll()); // the second value of Ia is checked: above 100 A
    auto *primary = row->findChild<QLineEdit *>("Primary");
    QVERIFY(primary->styleSheet().contains("#ff0000"));
    auto *acknowledge = window.findChild<QPushButton *>("ButSoundOff");
    QVERIFY(acknowledge->isEnabled());
    shot(window, "msr-alarm");
    window.systemTick();
    QVERIFY(primary->styleSheet().contains("#ffffff")); // blinking
    acknowledge->click();
    window.systemTick();
    QVERIFY(primary->styleSheet().contains("#ff0000")); // steady once acknowledged

    // The panel is shown first, so that the following poll reads its state.
    window.showControl(true);
    QVERIFY(poll());
    auto *off = window.findChild<QPushButton *>("ButOff");
    auto *select = window.findChild<QPushButton *>("ButSel");
    QVERIFY(select->isEnabled());
    // Before any select the breaker can be selected but not switched.
    QVERIFY(!off->isEnabled());
    // Made before the click, so a chain that ends inside click() is still seen.
    QSignalSpy ended(&msr, &MeasurementDevice::chainEnded);
    select->click();
    QVERIFY(!ended.isEmpty() || ended.wait(20000));
    QVERIFY(off->isEnabled());
    // Right after the select the countdown shows ten dots, and switching off is enabled.
    QCOMPARE(window.findChild<QLabel *>("DelayLab")->text(), QStringLiteral(".........."));
    shot(window, "msr-control");
    select->click(); // cancel
    QVERIFY(!off->isEnabled());
    // Neither the select nor its cancel wrote a coil.
    QCOMPARE(device.log().count("01 05"), 0);
}

// QTEST_MAIN, unlike the other device tests, creates a QApplication, which the widgets need.
QTEST_MAIN(TestMsrWindow)
#include "test_msrwindow.moc"
