/*
 * Tests how connection settings are read from and written to the INI configuration, how typed
 * timeout and address fields are checked, and how the status line and opened port are chosen from
 * the ports present. It also covers the bit-rate and parity name tables. Loading goes through
 * loadConnectionSettings on an IniFile, where unparsable or out-of-range values fall back to
 * defaults. Saving through Connection rewrites its own sections of a file that other areas share.
 * Connection's port choice needs FillPortLists first: an unsaved default port gives way to the
 * first listed port, while a saved one is kept and reported by missingPort().
 */
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "link/bitrates.h"
#include "link/connection.h"

#include <QTemporaryDir>
#include <QTest>

class TestConnectionSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshInstallation()
    {
        // An empty IniFile stands for a first run with no Config.ini, so every field shows its
        // default; timeout, rates and address are held as text and compared as strings.
        const ConnectionSettings s = loadConnectionSettings(IniFile());
        QCOMPARE(s.ModbusMode, false);
        QCOMPARE(s.TimeOut, "750");
        QCOMPARE(s.usbPortName, "COM1");
        QCOMPARE(s.usbBitRate, "115200");
        QCOMPARE(s.modbusAddress, "1");
        QCOMPARE(s.modbusPortName, "COM1");
        QCOMPARE(s.modbusBitRate, "9600");
        // Parity is kept as its display name, not as the Parity enum; parity::fromName turns it
        // into the enum when the port is opened.
        QCOMPARE(s.modbusParity, QStringLiteral("Нет"));
    }

    // Each row holds INI text and the expected mode, timeout, address and USB rate; columns the
    // row's keys don't touch show the defaults, proving one bad key does not disturb the others.
    void load_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("modbus");
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("usbRate");
        QTest::newRow("modbus") << "[Connect]\nMode=MODBUS" << true << "750" << "1" << "115200";
        QTest::newRow("mode in lower case") << "[Connect]\nMode=modbus" << true << "750" << "1" << "115200";
        // Among these rows only an empty Mode keeps USB: "MODBUS", "modbus" and even lower-case
        // "usb" all switch to Modbus.
        QTest::newRow("usb in lower case is modbus") << "[Connect]\nMode=usb" << true << "750" << "1" << "115200";
        QTest::newRow("empty mode") << "[Connect]\nMode=" << false << "750" << "1" << "115200";
        // A timeout present but rejected falls back to 2000, not to the 750 used when the key is
        // absent: 300 is below the 500 minimum that checkTimeOut reports, and "abc" and "" do not
        // parse.
        QTest::newRow("timeout too short") << "[Connect]\nTimeOut=300" << false << "2000" << "1" << "115200";
        QTest::newRow("timeout not a number") << "[Connect]\nTimeOut=abc" << false << "2000" << "1" << "115200";
        QTest::newRow("timeout empty") << "[Connect]\nTimeOut=" << false << "2000" << "1" << "115200";
        QTest::newRow("timeout kept") << "[Connect]\nTimeOut=10000" << false << "10000" << "1" << "115200";
        // Leading zeros are dropped, so "007" is stored as "7".
        QTest::newRow("address with zeros") << "[ModBus]\nAddress=007" << false << "750" << "7" << "115200";
        // Empty reads as 0, the broadcast address: never used for requests.
        QTest::newRow("address empty") << "[ModBus]\nAddress=" << false << "750" << "1" << "115200";
        // 248 lies outside 1 .. 247, the range checkAddress reports, so the default 1 stays.
        QTest::newRow("address 248") << "[ModBus]\nAddress=248" << false << "750" << "1" << "115200";
        QTest::newRow("rate empty") << "[USB]\nBaudRate=" << false << "750" << "1" << "115200";
        // Section and key names match regardless of case.
        QTest::newRow("keys in other case") << "[connect]\nmode=MODBUS\ntimeout=900"
                                            << true << "900" << "1" << "115200";
    }
    void load()
    {
        QFETCH(QString, lines);
        IniFile ini;
        // loadText parses the text in memory, so these rows need no file on disk.
        ini.loadText(lines.toUtf8());
        const ConnectionSettings s = loadConnectionSettings(ini);
        // QTEST compares against the column of that name in the current row.
        QTEST(s.ModbusMode, "modbus");
        QTEST(s.TimeOut, "timeOut");
        QTEST(s.modbusAddress, "address");
        QTEST(s.usbBitRate, "usbRate");
    }

    // Other areas keep their sections in Config.ini (the measurement list, the data folder).
    void saveKeepsOtherSections()
    {
        // QTemporaryDir removes the folder and its Config.ini when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        IniFile other;
        other.setValue("Path", "Dir", "D:/Data");
        other.setValue("Msr", "Count", "1");
        other.setValue("Msr", "Name1", QStringLiteral("Ток"));
        other.setValue("Connect", "TimeOut", "900");
        QVERIFY(other.save(path));

        Connection c;
        // Cleared first so the check after the load proves LoadConnectionSettings sets AutoPort
        // itself.
        c.AutoPort = false;
        QVERIFY(c.LoadConnectionSettings(path));
        QVERIFY(c.AutoPort);
        QCOMPARE(c.settings.TimeOut, "900");
        c.settings.ModbusMode = true;
        c.settings.modbusAddress = "12";
        c.settings.modbusParity = QStringLiteral("Чет");
        // The save must merge into the existing file: the Path and Msr sections and the non-ASCII
        // value written by another writer have to survive unchanged.
        QVERIFY(c.SaveConnectionSettings(path));

        IniFile back;
        QVERIFY(back.load(path));
        QCOMPARE(back.value("Path", "Dir"), "D:/Data");
        QCOMPARE(back.value("Msr", "Name1"), QStringLiteral("Ток"));
        // ModbusMode true is written as the text "MODBUS".
        QCOMPARE(back.value("Connect", "Mode"), "MODBUS");
        QCOMPARE(back.value("ModBus", "Parity"), QStringLiteral("Чет"));
        ConnectionSettings again;
        // The free LoadConnectionSettings fills a separate struct, so this read-back does not lean
        // on the state still held by c.
        QVERIFY(LoadConnectionSettings(path, again));
        QCOMPARE(again.modbusAddress, "12");
        QCOMPARE(again.ModbusMode, true);
        QCOMPARE(again.modbusParity, QStringLiteral("Чет"));
    }

    void fieldChecks_data()
    {
        // timeOut selects checkTimeOut or checkAddress; stored is the normalized value the check
        // writes back on success.
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("stored");
        // Icon 3 marks a range error, 4 unparsable input; 0 stands for no error in fieldChecks.
        QTest::newRow("timeout 300") << true << "300" << "Диапазон Timeout 500 .. 10000" << 3 << "";
        QTest::newRow("timeout letters") << true << "7x" << "Ошибка ввода Timeout" << 4 << "";
        QTest::newRow("timeout empty") << true << "" << "Ошибка ввода Timeout" << 4 << "";
        // 500 is the lower bound and is accepted as is.
        QTest::newRow("timeout 500") << true << "500" << "" << 0 << "500";
        QTest::newRow("address 007") << false << "007" << "" << 0 << "7";
        QTest::newRow("address 0") << false << "0" << "Диапазон MODBUS адреса 1 .. 247" << 3 << "";
        QTest::newRow("address 248") << false << "248" << "Диапазон MODBUS адреса 1 .. 247" << 3 << "";
        QTest::newRow("address text") << false << "a1" << "Ошибка ввода MODBUS адреса" << 4 << "";
    }
    void fieldChecks()
    {
        QFETCH(bool, timeOut);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Stays empty when the check fails, as every error row expects "".
        QString stored;
        // Both checks return an empty optional on acceptance and an InputError carrying text, icon
        // and caption otherwise.
        const std::optional<InputError> error = timeOut ? checkTimeOut(text, &stored) : checkAddress(text, &stored);
        QCOMPARE(error ? error->text : QString(), message);
        QTEST(error ? error->icon : 0, "icon");
        if (error)
            QCOMPARE(error->caption, QStringLiteral("Настройка порта"));
        QTEST(stored, "stored");
    }

    void statusText()
    {
        Connection c;
        // Before FillPortLists no port is known and the status is the "---" placeholder.
        QCOMPARE(c.LinkStatusText(), "---");
        c.FillPortLists({"COM2", "COM3"});
        QVERIFY(c.PortsPresent());
        // COM1 is not listed: the first listed port stands in for it.
        QCOMPARE(c.LinkStatusText(), "USB,  COM2");
        // portParams follows the same substitution, so the port opened is the port shown.
        QCOMPARE(c.portParams().name, "COM2");
        // A port found by probing overrides the listed choice for USB.
        c.setFoundUsbPort("COM3");
        QCOMPARE(c.LinkStatusText(), "USB,  COM3");
        c.settings.ModbusMode = true;
        // The lower-case "com3" matches the listed "COM3"; the status shows the listed spelling.
        c.settings.modbusPortName = "com3";
        c.settings.modbusAddress = "5";
        c.settings.modbusParity = QStringLiteral("Нечет");
        c.AdminMode = true;
        // AdminMode adds a prefix, and Modbus mode appends the station address.
        QCOMPARE(c.LinkStatusText(), "AdminMode, MODBUS,  COM3,  Addr: 5");
        // The name "Нечет" maps to Parity::Odd.
        QCOMPARE(c.portParams().parity, Parity::Odd);
        // After markPortsStale, PortsPresent stays false until the lists are filled again.
        c.markPortsStale();
        QVERIFY(!c.PortsPresent());
    }

    // A port the user saved is never swapped for another without a word: it
    // stays what the link opens (and fails on), and missingPort() names it.
    void savedPortNeverReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Config.ini");
        IniFile ini;
        ini.setValue("Connect", "Mode", "MODBUS");
        ini.setValue("ModBus", "PortName", "COM7");
        QVERIFY(ini.save(path));
        Connection c;
        // The file names a Modbus port only; the USB port key is absent, so it keeps its unsaved
        // default.
        QVERIFY(c.LoadConnectionSettings(path));
        c.FillPortLists({"COM2", "COM3"});
        // COM7 is not among the listed ports: it is reported missing instead of being replaced by
        // COM2.
        QCOMPARE(c.missingPort(), "COM7");
        QCOMPARE(c.portParams().name, "COM7");
        QCOMPARE(c.LinkStatusText(), "MODBUS,  COM7,  Addr: 1");
        // The USB port was never saved: its default gives way as before.
        c.settings.ModbusMode = false;
        // In USB mode the unsaved COM1 yields to the first listed port, so nothing is missing.
        QVERIFY(c.missingPort().isEmpty());
        QCOMPARE(c.portParams().name, "COM2");
        c.settings.ModbusMode = true;
        // "com7" matches the saved "COM7" ignoring case, and portParams takes the listed spelling.
        c.FillPortLists({"COM2", "com7"});
        QVERIFY(c.missingPort().isEmpty());
        QCOMPARE(c.portParams().name, "com7");
    }

    void bitRates()
    {
        QCOMPARE(bitrates::names().size(), 16);
        // The "custom" entry maps to 9600.
        QCOMPARE(bitrates::rate(bitrates::indexOf("custom")), 9600);
        QCOMPARE(bitrates::rate(bitrates::indexOf("115200")), 115200);
        // A rate text not in the table maps to index 7.
        QCOMPARE(bitrates::indexOf("12345"), 7);
        QCOMPARE(parity::fromName(QStringLiteral("Чет")), Parity::Even);
        // An unknown parity name falls back to Parity::None.
        QCOMPARE(parity::fromName("?"), Parity::None);
    }
};

// Runs under QCoreApplication without a GUI; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "test_connectionsettings.moc"
