// The link against the virtual device over its pseudo-terminal: both channels,
// and the device's faults as the link must meet them.
#include "linkfixture.h"
#include "support/vdeviceprocess.h"

#include "link/modbusframe.h"
#include "link/qtserialport.h"
#include "link/textreply.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
}

// One running vdevice and a link to it through the real serial port.
struct Rig
{
    VDeviceProcess device;
    QtSerialPort port;
    SystemClock clock;
    Connection connection;
    ScriptedDialogService dialogs;
    RecordingHost host;
    Link link{port, clock, connection, dialogs, host};
    QStringList texts;
    QList<QByteArray> binaries;

    // Starts the device, points both port names at its path and lists only that path, so no other
    // port can be substituted; mode follows whether "modbus" appears among the arguments, and the
    // result is whether the port opened.
    bool start(const QStringList &args)
    {
        if (!device.start(args))
            return false;
        const QString path = device.path();
        connection.settings.ModbusMode = args.contains("modbus");
        connection.settings.TimeOut = "3000"; // generous: the machine may be busy
        connection.settings.usbPortName = path;
        connection.settings.modbusPortName = path;
        connection.FillPortLists({path});
        // Text kinds 20 and 9 and binary kind 33 each store what they receive for the checks.
        for (int kind : {20, 9})
            link.onTextReply(kind, [this](const QString &r) { texts << r; });
        link.onBinaryReply(33, [this](const QByteArray &r) { binaries << r; });
        return link.OpenPort();
    }
    ~Rig()
    {
        // The destructor body runs before any member is destroyed, so the port is released while
        // the link and device still exist.
        port.ReleasePort();
    }
};

} // namespace

class TestLinkVDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usb_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("reply in pieces") << QStringList{"--split", "4:100"};
        QTest::newRow("first reply lost") << QStringList{"--drop", "2"}; // GETID is the first request
    }
    void usb()
    {
        QFETCH(QStringList, faults);
        Rig rig;
        QVERIFY(rig.start(QStringList{"--link", "usb"} + faults));
        if (!faults.contains("--drop"))
            QVERIFY(FilterReply(rig.link.ExchangeTextSync("GETID")).startsWith(QStringLiteral("ТЗР-7")));
        else
            QCOMPARE(rig.link.ExchangeTextSync("GETID"), ""); // that one dropped too
        rig.link.SendTextCommand("GETINFO", 20);
        // A real process answers, so the wait allows up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(rig.texts.size(), 1, 20000);
        QVERIFY(rig.texts.first().startsWith('<'));
        // No dialog means the fault was absorbed without reaching the user.
        QVERIFY(rig.dialogs.shown().isEmpty());
    }

    void usbErrorReply()
    {
        Rig rig;
        QVERIFY(rig.start({"--link", "usb", "--error-reply", "1"}));
        rig.link.SendTextCommand("GETINFO", 20);
        QTRY_COMPARE_WITH_TIMEOUT(rig.texts.size(), 1, 30000);
        // An error reply reaches the handler as an empty string, as with the scripted peer.
        QCOMPARE(rig.texts.first(), "");
    }

    void modbus_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<int>("requests");
        QTest::newRow("plain") << QStringList{} << 1;
        QTest::newRow("bad checksum once") << QStringList{"--bad-crc", "2"} << 2;
        QTest::newRow("exception twice") << QStringList{"--exception", "4:2-3"} << 3;
    }
    void modbus()
    {
        QFETCH(QStringList, faults);
        Rig rig;
        QVERIFY(rig.start(QStringList{"--link", "modbus"} + faults));
        // 21 bytes: 3 header, 16 data, 2 CRC.
        const Link::SyncReply name = rig.link.ExchangeModbusSync(withModbusCrc(bytes("01 03 00 00 00 08")), 21);
        QVERIFY(name.valid);
        rig.link.SendModbusRequest(bytes("01 03 00 00 00 08"), 33);
        QTRY_COMPARE_WITH_TIMEOUT(rig.binaries.size(), 1, 20000);
        // The queued reply to the same request equals the sync reply byte for byte, CRC included.
        QCOMPARE(rig.binaries.first(), name.bytes);
        QVERIFY(rig.dialogs.shown().isEmpty());
    }

    // The line goes away after the first request, as a pulled USB cable.
    void unplugged()
    {
        Rig rig;
        QVERIFY(rig.start({"--link", "usb", "--unplug", "1"}));
        rig.link.ExchangeTextSync("GETID");
        rig.link.SendTextCommand("GETINFO", 20);
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialogs.shown().size(), 1, 30000);
        // After the line goes away the link shows the no-reply message, empties its queue and
        // closes the port.
        QVERIFY(rig.dialogs.last().text.startsWith("Устройство не отвечает\nПорт: "));
        QCOMPARE(rig.link.PendingRequest(), 0);
        QVERIFY(!rig.port.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestLinkVDevice)
#include "test_link_vdevice.moc"
