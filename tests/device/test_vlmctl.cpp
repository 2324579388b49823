// The vlmctl device commands against vdevice: info, read-settings and
// write-settings of an edited file, with vdevice's log showing what was sent.
#include "support/vlmctlrun.h"
#include "devicerig.h"

#include "common/codec.h"

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>


// QtTest runs each private slot as one test. portStates and readEditWrite run once per row that
// their _data slot adds, and each test starts its own vdevice, so no device state carries from one
// test to the next.
class TestDeviceVlmctl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void info();
    void questionWithoutYesFails();
    void portStates_data();
    void portStates();
    void readEditWrite_data();
    void readEditWrite();
};

void TestDeviceVlmctl::info()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    const VlmctlRun r = runVlmctl({"info", "--port", device.linkPath, "--config", DEVICE_PROFILES "/demo/settings.xml"});
    QCOMPARE(r.code, 0);
    // Trimming drops the final newline, so the split gives exactly one entry per printed row. Each
    // row is tab-separated: a name, then two values that agree here.
    const QStringList lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines.first(), QStringLiteral("Модификация\tТЗР-7\tТЗР-7"));
    QCOMPARE(lines.at(1), QStringLiteral("Код заказа\t7-5-1\t7-5-1"));
}

void TestDeviceVlmctl::questionWithoutYesFails()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    QTemporaryDir dir;
    // Without --yes the read-settings question gets no answer, so vlmctl prints it to stderr,
    // exits with 1 and never creates out.suz.
    const VlmctlRun r = runVlmctl({"read-settings", dir.filePath("out.suz"), "--port", device.linkPath});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains("Подключено устройство: ТЗР-7 Считать данные?"));
    QVERIFY(!QFile::exists(dir.filePath("out.suz")));
}

void TestDeviceVlmctl::portStates_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("present");       // a vdevice on the port
    QTest::addColumn<QStringList>("faults"); // its faults
    QTest::addColumn<bool>("held");          // another program holds the port
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << "usb" << false << QStringList{} << false << "port missing: ";
    QTest::newRow("busy") << "usb" << true << QStringList{} << true << "port busy (held by another program): ";
    QTest::newRow("silent") << "usb" << true << QStringList{"--drop", "100"} << false << "no device answered on ";
    // Name and access answer; every information read has a bad checksum, and
    // without --yes the question whether to take it anyway is declined.
    QTest::newRow("refused") << "modbus" << true << QStringList{"--bad-crc", "3+"} << false
                             << "reply refused: a reply with a checksum error was not accepted";
}

// Each way of getting nothing from the device is named as what it is.
void TestDeviceVlmctl::portStates()
{
    QFETCH(QString, link);
    QFETCH(bool, present);
    QFETCH(QStringList, faults);
    QFETCH(bool, held);
    QFETCH(QString, said);
    VDevice device;
    QTemporaryDir dir;
    // Stays a path inside the empty temporary folder unless a device is started, which gives the
    // missing row its message.
    QString port = dir.filePath("no-such-port");
    if (present) {
        QVERIFY(device.start(link, faults));
        port = device.linkPath;
    }
    // Built for every row but opened only for the busy row, so only that row has the port in use
    // while vlmctl tries it.
    QSerialPort holder(port);
    if (held)
        QVERIFY(holder.open(QIODevice::ReadWrite));
    const VlmctlRun r = runVlmctl({"info", "--port", port, "--link", link, "--timeout", "500"});
    QCOMPARE(r.code, 1);
    // Messages that end in a separator name the port. For the missing row, said becomes "port
    // missing: " followed by the temporary no-such-port path. The refused message is used as it
    // stands.
    const QString expected = said.endsWith(": ") || said.endsWith(" on ") ? said + port : said;
    QVERIFY2(r.err.contains("vlmctl: " + expected), qPrintable(r.err));
    // With the port held, vlmctl must fail before any byte is sent, so vdevice's log stays empty.
    if (held)
        QVERIFY(device.log().isEmpty()); // nothing reached the device
}

void TestDeviceVlmctl::readEditWrite_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestDeviceVlmctl::readEditWrite()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    QTemporaryDir dir;
    const QString read = dir.filePath("read.xml"), edited = dir.filePath("edited.xml");
    // These options are shared by both reads, and --yes answers the question that
    // questionWithoutYesFails leaves unanswered. Over Modbus the read also gets the demo profile
    // through --config.
    QStringList common{"--port", device.linkPath, "--link", link, "--yes"};
    if (link == "modbus")
        common << "--config" << DEVICE_PROFILES "/demo/settings.xml";
    VlmctlRun r = runVlmctl(QStringList{"read-settings", read} + common);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    QFile in(read);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString text = cp1251::decode(in.readAll());
    // The exact attribute run of setting 196611 in the file as read. Only its V value is changed,
    // from 10 to 42, so the edited file differs from the device by one setting.
    const QString from = "id=\"196611\" type=\"float\" mbaddr=\"274\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"0\" min=\"1\" "
                         "max=\"100\" D=\"10\" V=\"10\"";
    QVERIFY(text.contains(from));
    text.replace(from, QString(from).replace("V=\"10\"", "V=\"42\""));
    QFile out(edited);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(cp1251::encode(text));
    out.close();

    // The first write leaves out --password and must fail with exit 1 before the password-carrying
    // write is tried.
    r = runVlmctl({"write-settings", edited, "--port", device.linkPath, "--link", link, "--yes"});
    QCOMPARE(r.code, 1); // no password: no access
    QVERIFY(r.err.contains("write access refused"));

    r = runVlmctl({"write-settings", edited, "--port", device.linkPath, "--link", link, "--yes", "--password", "1234"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(r.out.endsWith(QStringLiteral("settings changed: 1\nfailed settings: 0\n")));
    // Over USB the log shows a SETSVAL line with id 196611 and value 42. Over Modbus it shows a
    // function 06 write-single-register frame, where 01 12 is address 274 from mbaddr and 00 2A is
    // 42.
    QVERIFY(device.log().contains(link == "usb" ? "SETSVAL 3 1 196611 42" : "01 06 01 12 00 2A"));

    r = runVlmctl(QStringList{"read-settings", read} + common);
    QCOMPARE(r.code, 0);
    QVERIFY(in.open(QIODevice::ReadOnly) || (in.close(), in.open(QIODevice::ReadOnly)));
    // A fresh QFile reads the second read-settings output. It must now carry V="42" for the same
    // setting, showing the device kept the write.
    QFile again(read);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QVERIFY(cp1251::decode(again.readAll()).contains(QString(from).replace("V=\"10\"", "V=\"42\"")));
}

QTEST_GUILESS_MAIN(TestDeviceVlmctl)
#include "test_vlmctl.moc"
