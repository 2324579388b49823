// vlmctl measure, measure-map, clock and control against vdevice: what they
// print, what they refuse, and that each change reaches the device once.
#include "devicerig.h"

#include "common/container.h"
#include "support/vlmctlrun.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A Modbus device and a work folder with its stored description.
struct ModbusBench
{
    // The simulated Modbus device; logged() counts frames in its log.
    VDevice device;
    // Folder passed with --work; start() puts the stored measurement description there as VLM.smr.
    QTemporaryDir work;
    // Starts the device first, then copies measurements.xml into the work folder. A failure at any
    // step returns false, so the test's QVERIFY stops it.
    bool start()
    {
        XmlDocument d;
        return device.start("modbus") && ReadDocumentFile(DEVICE_PROFILES "/demo/measurements.xml", d) &&
               SaveDocumentFile(d, work.filePath("VLM.smr"));
    }
    // Adds port, link, work folder and password to every command. args is taken by value, so the
    // caller's list stays as given.
    VlmctlRun run(QStringList args) const
    {
        return runVlmctl(args << "--port" << device.linkPath << "--link" << "modbus" << "--work" << work.path()
                              << "--password" << "1234");
    }
    // Counts substring matches in the device log, so a short prefix such as "01 05" counts every
    // frame containing it.
    int logged(const QString &frame) const { return int(device.log().count(frame)); }
};

} // namespace

class TestDeviceVlmctlMeasure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void measureTwice();
    void controlNeedsConfirmation();
    void controlOffThenInterlockedOn();
    void chooseByNameAndNumber();
    void clockSetAndGet();
    void mapFromStoredDescription();
};

void TestDeviceVlmctlMeasure::measureTwice()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    QTemporaryDir work;
    const VlmctlRun r = runVlmctl({"measure", "--count", "2", "--interval", "100", "--port", device.linkPath, "--work",
                                   work.path()});
    QCOMPARE(r.code, 0);
    // Two measurements give two Ia rows, two clock rows and two GETMSR requests in the log, one
    // request per measurement.
    QCOMPARE(r.out.count("\nIa\t"), 2);
    QVERIFY(r.out.contains(QRegularExpression("\nUa\t[0-9.]+\tкВ\t[0-9.]+\tВ\t-?[0-9]+\n")));
    QVERIFY(r.out.contains("Самодиагностика\tИсправно"));
    QCOMPARE(r.out.count("Часы\t"), 2);
    QCOMPARE(device.log().count("GETMSR"), 2);
}

void TestDeviceVlmctlMeasure::controlNeedsConfirmation()
{
    ModbusBench b;
    QVERIFY(b.start());
    // Neither verb gets --yes, so each must stop with the hint and send no 01 05 frame.
    for (const char *verb : {"off", "reset-relays"}) {
        const VlmctlRun r = b.run({"control", verb});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("use --yes"));
    }
    QCOMPARE(b.logged("01 05"), 0);
}

void TestDeviceVlmctlMeasure::controlOffThenInterlockedOn()
{
    ModbusBench b;
    QVERIFY(b.start());
    VlmctlRun r = b.run({"control", "status"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("Выключатель\tвключен\n1\tДиспечерское управление\t1 (Включено с блокировками)\n"));
    r = b.run({"control", "on", "--yes"});
    QCOMPARE(r.code, 1);
    // The on request is refused with the panel's reason and exit code 1.
    QVERIFY(r.err.contains("switching on refused by the panel: Включение Разрешено: не горит"));
    r = b.run({"control", "off", "--yes"});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.startsWith("Выключатель\tотключен\n"));
    // Exactly one FF 00 write to coil 0x0031, and no frame at all addressed to coil 0x0030.
    QCOMPARE(b.logged("01 05 00 31 FF 00"), 1);
    QCOMPARE(b.logged("01 05 00 30"), 0);
    r = b.run({"control", "reset-relays", "--yes"});
    QCOMPARE(r.code, 0);
    QCOMPARE(b.logged("01 05 00 10 00 00"), 1);
}

void TestDeviceVlmctlMeasure::chooseByNameAndNumber()
{
    ModbusBench b;
    QVERIFY(b.start());
    VlmctlRun r = b.run({"control", "choose", "1", "0", "--yes"});
    QCOMPARE(r.code, 0);
    // Choosing by number sets item 1 to value 0. The next off is then refused, naming the item and
    // its new state.
    QVERIFY(r.out.contains("1\tДиспечерское управление\t0 (Отключено)"));
    r = b.run({"control", "off", "--yes"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("select refused by the panel: Диспечерское управление: Отключено"));
    r = b.run({"control", "choose", "Диспечерское управление", "Включено без блокировок", "--yes"});
    QCOMPARE(r.code, 0);
    // The choice by number wrote 0 and the choice by name wrote 2 to register 0x0C8B, each exactly
    // once.
    QCOMPARE(b.logged("01 06 0C 8B 00 00"), 1);
    QCOMPARE(b.logged("01 06 0C 8B 00 02"), 1);
    r = b.run({"control", "choose", "2", "0", "--yes"}); // an indicator has no choices
    QCOMPARE(r.code, 1);
}

void TestDeviceVlmctlMeasure::clockSetAndGet()
{
    ModbusBench b;
    QVERIFY(b.start());
    VlmctlRun r = b.run({"clock", "set", "2024-12-31 23:59:30", "--yes"});
    QCOMPARE(r.code, 0);
    r = b.run({"clock", "get"});
    QCOMPARE(r.code, 0);
    // Only the tens of seconds are checked, so seconds that pass between set and get still match.
    QVERIFY(r.out.startsWith("31.12.2024 23:59:3"));
    // A date without a time is rejected with exit 1.
    QCOMPARE(b.run({"clock", "set", "31.12.2024", "--yes"}).code, 1);
}

void TestDeviceVlmctlMeasure::mapFromStoredDescription()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("map.txt");
    // No device is started: the map is built from the description file alone.
    const VlmctlRun r = runVlmctl({"measure-map", "-o", out, "--description", DEVICE_PROFILES "/demo/measurements.xml"});
    QCOMPARE(r.code, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("0x0064  F1"));
    // Checked on the raw bytes, so the map's CRLF line endings are seen as written.
    QVERIFY(text.endsWith("\r\n"));
}

QTEST_GUILESS_MAIN(TestDeviceVlmctlMeasure)
#include "test_vlmctl_measure.moc"
