/*
 * Unit tests of the Modbus frame helpers with no port involved: the CRC functions, the reply
 * length expected for a request, and modbus::scanReply, which finds the reply to a given request
 * among received bytes. Each row passes bytes in and compares the returned value directly.
 */
#include "link/modbusframe.h"

#include <QTest>

namespace {

QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
}

} // namespace

class TestModbusFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crc()
    {
        // 0x4B37 is the standard CRC-16/MODBUS check value for "123456789".
        QCOMPARE(ModbusCrc("123456789"), quint16(0x4B37));
        QCOMPARE(withModbusCrc(bytes("01 03 00 00 00 08")), bytes("01 03 00 00 00 08 44 0C"));
        QVERIFY(CheckModbusCrc(bytes("01 03 00 00 00 08 44 0C"), 7));
        // Changing only the last CRC byte makes the check fail.
        QVERIFY(!CheckModbusCrc(bytes("01 03 00 00 00 08 44 0D"), 7));
        QVERIFY(!CheckModbusCrc(bytes("44"), 0)); // too short to hold a checksum
    }

    void expectedLength_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("expected");
        // 3 header bytes + 8 × 2 data bytes + 2 CRC bytes = 21.
        QTest::newRow("8 holding registers") << bytes("01 03 00 00 00 08") << 21;
        QTest::newRow("1 input register") << bytes("01 04 00 88 00 01") << 7;
        // Inputs are packed 8 per byte: 13 and 16 inputs need 2 bytes (7 in all), 17 need 3 (8).
        QTest::newRow("13 inputs") << bytes("01 02 00 00 00 0D") << 7;
        QTest::newRow("16 inputs") << bytes("01 02 00 00 00 10") << 7;
        QTest::newRow("17 inputs") << bytes("01 02 00 00 00 11") << 8;
        QTest::newRow("0 coils") << bytes("01 01 00 00 00 00") << 6;
        // Writes are answered by an 8-byte echo of address, function, register and value plus CRC.
        QTest::newRow("write coil on") << bytes("01 05 00 10 FF 00") << 8;
        QTest::newRow("write register") << bytes("01 06 00 10 00 01") << 8;
        QTest::newRow("write registers") << bytes("01 10 00 8B 00 02 04 31 32 33 34") << 8;
        // 0 means no known length for this function.
        QTest::newRow("unknown function") << bytes("01 2B 0E 01 00") << 0;
    }
    void expectedLength()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, expected);
        QCOMPARE(modbus::expectedReplyLength(request), expected);
        // The same length with or without the request's CRC attached.
        QCOMPARE(modbus::expectedReplyLength(withModbusCrc(request)), expected);
    }

    void scan_data()
    {
        const QByteArray reply = withModbusCrc(bytes("01 03 04 00 0A 00 0B"));
        const QByteArray exception = withModbusCrc(bytes("01 83 02"));
        QByteArray corrupt = reply;
        corrupt[corrupt.size() - 1] = char(corrupt.back() ^ 0x55);
        const QByteArray request = withModbusCrc(bytes("01 03 00 00 00 02"));
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("whole") << reply << int(modbus::ReplyScan::Complete) << reply;
        QTest::newRow("first piece") << reply.left(4) << int(modbus::ReplyScan::Incomplete) << QByteArray();
        QTest::newRow("exception") << exception << int(modbus::ReplyScan::Complete) << exception;
        // A 5-byte exception with zeroed CRC bytes is rejected as BadChecksum.
        QTest::newRow("exception with a bad checksum")
            << exception.left(3) + QByteArray(2, '\0') << int(modbus::ReplyScan::BadChecksum) << QByteArray();
        QTest::newRow("bad checksum") << corrupt << int(modbus::ReplyScan::BadChecksum) << QByteArray();
        QTest::newRow("leading noise") << bytes("FF 00 7E") + reply << int(modbus::ReplyScan::Complete) << reply;
        QTest::newRow("echo of the request") << request + reply << int(modbus::ReplyScan::Complete) << reply;
        QTest::newRow("echo, reply still coming")
            << request + reply.left(5) << int(modbus::ReplyScan::Incomplete) << QByteArray();
        // Another station's frame is not taken as the reply and not reported as an error: the scan
        // keeps waiting, and the channel later times out.
        QTest::newRow("another station") << withModbusCrc(bytes("02 03 04 00 0A 00 0B"))
                                         << int(modbus::ReplyScan::Incomplete) << QByteArray();
        // 300 bytes are more than the 256 a Modbus RTU frame can hold.
        QTest::newRow("longer than any frame")
            << QByteArray(300, '\x55') << int(modbus::ReplyScan::Framing) << QByteArray();
    }
    void scan()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, state);
        QFETCH(QByteArray, frame);
        const QByteArray request = withModbusCrc(bytes("01 03 00 00 00 02"));
        // 9 is the reply length expected for the request; frame is filled only when the state is
        // Complete.
        const modbus::ReplyScan result = modbus::scanReply(received, request, 9);
        QCOMPARE(int(result.state), state);
        QCOMPARE(result.frame, frame);
    }
};

QTEST_GUILESS_MAIN(TestModbusFrame)
#include "test_modbusframe.moc"
