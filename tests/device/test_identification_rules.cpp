// Identification rules against the in-memory port: the access status in the
// GETID reply, the length limit, the automatic port search and when write
// access is forgotten.
#include "devicerig.h"

#include "common/codec.h"
#include "support/fakeclock.h"
#include "support/fakeserialport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A device that answers GETID on some ports with a reply per port.
struct Line
{
    // One fake clock is handed to both the port and the link, so the test alone decides how time
    // moves for reads and timeouts.
    FakeClock clock;
    FakeSerialPort port{clock};
    Connection connection;
    TestDialogs dialogs;
    TestHost host;
    // The link takes references to the port, clock, connection, dialogs and host. Members are
    // built in declaration order, so these must stay declared above it, and the identification
    // must stay declared below it.
    Link link{port, clock, connection, dialogs, host};
    Identification identification{link};
    // A port with no entry here stays silent when written to, which is how the search test makes
    // COM1 and COM2 look empty.
    QHash<QString, QString> replies; // port -> reply line
    // Each line written, paired with the port that was open when it was written, in sending order.
    // The search test compares the whole list.
    QList<QPair<QString, QString>> sent;

    // The port list must not be empty, because its first entry becomes the configured port.
    explicit Line(const QStringList &ports)
    {
        port.ports = ports;
        connection.settings.usbPortName = ports.first();
        // The peer gets the raw bytes the link writes. They are decoded from CP1251 and trimmed so
        // that the line terminator does not end up in the recorded line.
        port.peer = [this](const QByteArray &bytes) {
            const QString line = cp1251::decode(bytes).trimmed();
            sent.append({port.portName(), line});
            // The reply is encoded back to CP1251 and given a newline, as the link expects a whole
            // line.
            if (replies.contains(port.portName()))
                port.deliver(cp1251::encode(replies.value(port.portName())) + '\n', 5);
        };
    }
};

} // namespace

class TestIdentificationRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sets the second GETID reply, the name IdentifyDevice should return for it and the
    // WriteAccess it should leave. Every row starts from a first reply that granted access 1.
    void reply_data();
    void reply();
    void searchAsksWithoutPassword();
    void accessForgottenOnAnotherPort();
    void unusablePasswordIsNotSent();
};

void TestIdentificationRules::reply_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("access");
    // Same device and no status in brackets: the grant from the first reply survives.
    QTest::newRow("status kept without brackets") << "ТЗР-7" << "ТЗР-7" << 1;
    // An explicit status of 0 takes the grant away, and the brackets are stripped from the name.
    QTest::newRow("status reported") << "ТЗР-7<0>" << "ТЗР-7" << 0;
    // A different device name without a status does not inherit the grant: access falls to 0.
    QTest::newRow("another device forgets the grant") << "РЗА-2" << "РЗА-2" << 0;
    // A status that is not a number counts as 0, but the name is still cut before the bracket.
    QTest::newRow("not a number") << "ТЗР-7<x>" << "ТЗР-7" << 0;
    // One character over the limit is not taken as a device: the name comes back empty and access
    // stays at 1 from the first reply.
    QTest::newRow("26 characters: no device") << QString(26, 'A') << "" << 1;
    // Exactly 25 characters is accepted as a name. Being a new name without brackets, it gets
    // access 0.
    QTest::newRow("25 characters") << QString(25, 'A') << QString(25, 'A') << 0;
    // An ERROR reply gives no name and leaves the earlier grant alone.
    QTest::newRow("error") << "ERROR" << "" << 1;
}

void TestIdentificationRules::reply()
{
    QFETCH(QString, second);
    QFETCH(QString, name);
    QFETCH(int, access);
    Line line({"COM1"});
    // With AutoPort off only the configured port is asked, so the rows test the reply rules
    // without any search.
    line.connection.AutoPort = false;
    line.replies["COM1"] = "ТЗР-7<1>";
    // The first identification establishes the state that every row then changes.
    QCOMPARE(line.identification.IdentifyDevice(), QStringLiteral("ТЗР-7"));
    QCOMPARE(line.identification.WriteAccess, quint16(1));
    line.replies["COM1"] = second;
    QCOMPARE(line.identification.IdentifyDevice(), name);
    QCOMPARE(int(line.identification.WriteAccess), access);
}

// The configured port is tried first (with the password), the others in list
// order without it; only the port that answered gets the password.
void TestIdentificationRules::searchAsksWithoutPassword()
{
    Line line({"COM1", "COM2", "COM3"});
    // The configured port sits in the middle of the list, so the expected order shows that the
    // search skips it and then takes COM1 and COM3 in list order.
    line.connection.settings.usbPortName = "COM2";
    line.identification.DevicePassword = "1234";
    // Only COM3 answers, so COM2 and COM1 go unanswered before the search reaches it.
    line.replies["COM3"] = "ТЗР-7<1>";
    QSignalSpy found(&line.identification, &Identification::portFound);
    QCOMPARE(line.identification.IdentifyDevice(), QStringLiteral("ТЗР-7"));
    // The password travels in double quotes after GETID. It is sent only on the configured port
    // and, after the find, again on COM3.
    const QList<QPair<QString, QString>> expected{{"COM2", "GETID \"1234\""},
                                                  {"COM1", "GETID"},
                                                  {"COM3", "GETID"},
                                                  {"COM3", "GETID \"1234\""}};
    QCOMPARE(line.sent, expected);
    // portFound is emitted once, for the port that answered, not for each port tried.
    QCOMPARE(found.count(), 1);
    // The found port replaces the configured one in the settings.
    QCOMPARE(line.connection.settings.usbPortName, QStringLiteral("COM3"));
    QCOMPARE(line.connection.LinkStatusText(), QStringLiteral("USB,  COM3"));
}

// Unlike the "status kept without brackets" row, where the same port answers again, the same
// device name on another port keeps no grant.
void TestIdentificationRules::accessForgottenOnAnotherPort()
{
    Line line({"COM1", "COM2"});
    line.connection.AutoPort = false;
    line.replies["COM1"] = "ТЗР-7<1>";
    line.replies["COM2"] = "ТЗР-7";
    QCOMPARE(line.identification.IdentifyDevice(), QStringLiteral("ТЗР-7"));
    QCOMPARE(line.identification.WriteAccess, quint16(1));
    // With AutoPort off, changing the configured port is enough to make the next identification
    // ask COM2.
    line.connection.settings.usbPortName = "COM2";
    QCOMPARE(line.identification.IdentifyDevice(), QStringLiteral("ТЗР-7"));
    QCOMPARE(line.identification.WriteAccess, quint16(0));
}

// A password containing a double quote cannot be placed inside the quoted GETID argument, so only
// the bare request may go out.
void TestIdentificationRules::unusablePasswordIsNotSent()
{
    Line line({"COM1"});
    line.connection.AutoPort = false;
    line.replies["COM1"] = "ТЗР-7<0>";
    line.identification.DevicePassword = "12\"4";
    line.identification.IdentifyDevice();
    // At least one line is always sent here, so last() has an element to return.
    QCOMPARE(line.sent.last().second, QStringLiteral("GETID"));
}

// GUI-less main: the test needs an event loop but no widgets.
QTEST_GUILESS_MAIN(TestIdentificationRules)
#include "test_identification_rules.moc"
