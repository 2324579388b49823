// The texts of checks and quantities: the check formats, the masks and the
// Modbus register decoding.
#include "measurements/measurementdescription.h"
#include "measurements/measurementvalues.h"

#include <QtTest>

namespace {

// Builds a check with only the fields the formats read. Each number is cut to 16 bits, as the
// fields hold.
TCtrMask check(const QString &type, int bits = 0, int lsb = 0, int pr = 0, const QString &list = QString())
{
    TCtrMask c;
    c.type = type;
    c.bits = quint16(bits);
    c.LSBFirst = quint16(lsb);
    c.pr = quint16(pr);
    c.L = list;
    return c;
}

} // namespace

class TestMsrValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textChecks_data();
    void textChecks();
    void modbusChecks_data();
    void modbusChecks();
    void masks_data();
    void masks();
    void registers();
};

void TestMsrValues::textChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("pr");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    // Raw 3 over 4 bits: least significant bit first gives "1 1 0 0 ", most significant first "0 0
    // 1 1 ".
    QTest::newRow("bitfield lsb first") << "bitfield" << 4 << 1 << 0 << "" << "3" << "1 1 0 0 ";
    QTest::newRow("bitfield msb first") << "bitfield" << 4 << 0 << 0 << "" << "3" << "0 0 1 1 ";
    // Twelve bits of 4095 are all set, yet only eight are shown.
    QTest::newRow("bitfield shows 8 of 12") << "bitfield" << 12 << 1 << 0 << "" << "4095" << "1 1 1 1 1 1 1 1 ";
    QTest::newRow("sel first") << "sel" << 0 << 0 << 0 << "Откл;Вкл;" << "0" << "Откл";
    QTest::newRow("sel second") << "sel" << 0 << 0 << 0 << "Откл;Вкл;" << "1" << "Вкл";
    // Without a closing ';', "Вкл" is not a full entry, so index 1 reads empty.
    QTest::newRow("sel beyond the last ;") << "sel" << 0 << 0 << 0 << "Откл;Вкл" << "1" << "";
    // Float status: 0 reads healthy, 255 reads failure, and 256 reads fault with the number. A
    // nonzero pr gives no text.
    QTest::newRow("float healthy") << "float" << 0 << 0 << 0 << "" << "0" << "Исправно";
    QTest::newRow("float failure") << "float" << 0 << 0 << 0 << "" << "255" << "Отказ - 255";
    QTest::newRow("float fault") << "float" << 0 << 0 << 0 << "" << "256" << "Неиспр.- 256";
    QTest::newRow("float with pr") << "float" << 0 << 0 << 1 << "" << "0" << "";
    QTest::newRow("int") << "counter" << 0 << 0 << 0 << "Int" << "12" << "12";
    // Int values are not cut to 16 bits: 100000 and 1234.56 come through whole.
    QTest::newRow("int beyond 16 bits") << "counter" << 0 << 0 << 0 << "Int" << "100000" << "100000";
    QTest::newRow("int with pr beyond 16 bits") << "counter" << 0 << 0 << 2 << "Int" << "1234.56" << "1234.56";
    QTest::newRow("seconds below a minute") << "counter" << 0 << 0 << 1 << "TimeSec" << "59.5" << "59.5 сек";
    // TimeSec switches format by size. Under an hour it is minutes and seconds, as with 65 s. A
    // whole hour gives "1 ч 0 сек", and otherwise it is short units: 3725 = 3600 + 120 + 5.
    QTest::newRow("65 s") << "counter" << 0 << 0 << 0 << "TimeSec" << "65" << "1 мин 5 сек";
    QTest::newRow("3725 s") << "counter" << 0 << 0 << 0 << "TimeSec" << "3725" << "1 ч 2 м 5 с";
    QTest::newRow("3600 s") << "counter" << 0 << 0 << 0 << "TimeSec" << "3600" << "1 ч 0 сек";
    QTest::newRow("3661 s") << "counter" << 0 << 0 << 0 << "TimeSec" << "3661" << "1 ч 1 м 1 с";
    // 266461 = 3 × 86400 + 2 × 3600 + 60 + 1, so days come first.
    QTest::newRow("days") << "counter" << 0 << 0 << 0 << "TimeSec" << "266461" << "3 д 2 ч 1 м 1 с";
    // An unknown list format yields empty text.
    QTest::newRow("unknown format") << "counter" << 0 << 0 << 0 << "Hex" << "5" << "";
}

void TestMsrValues::textChecks()
{
    QFETCH(QString, type);
    QFETCH(int, bits);
    QFETCH(int, lsb);
    QFETCH(int, pr);
    QFETCH(QString, list);
    QFETCH(QString, raw);
    QTEST(msrvalue::checkText(check(type, bits, lsb, pr, list), raw), "text");
}

void TestMsrValues::modbusChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("function");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("text");
    // Discrete inputs: the first byte holds inputs 0 to 7.
    QTest::newRow("inputs, low byte first") << "bitfield" << 8 << 2 << QByteArray("\x01\x80", 2) << "" << "1 0 0 0 0 0 0 0 ";
    // For coils, 0x02 sets only the second bit, so output 1 is on.
    QTest::newRow("coils, low byte first") << "bitfield" << 8 << 1 << QByteArray("\x02", 1) << "" << "0 1 0 0 0 0 0 0 ";
    // Registers: the first byte is the most significant.
    QTest::newRow("register bit field") << "bitfield" << 8 << 3 << QByteArray("\x01\x02", 2) << "" << "0 1 0 0 0 0 0 0 ";
    QTest::newRow("sel") << "sel" << 0 << 3 << QByteArray("\x00\x01", 2) << "a;b;" << "b";
    // The register 0x0E4D is 3661, which gives the same text as the 3661 s row above.
    QTest::newRow("counter") << "counter" << 0 << 4 << QByteArray("\x0E\x4D", 2) << "TimeSec" << "1 ч 1 м 1 с";
    // 0x0100 is 256, the first value read as a fault.
    QTest::newRow("float") << "float" << 0 << 3 << QByteArray("\x01\x00", 2) << "" << "Неиспр.- 256";
}

void TestMsrValues::modbusChecks()
{
    QFETCH(QString, type);
    QFETCH(int, bits);
    QFETCH(int, function);
    QFETCH(QByteArray, data);
    QFETCH(QString, list);
    // Every Modbus row reads least significant bit first, with pr 0.
    QTEST(msrvalue::checkText(check(type, bits, 1, 0, list), function, data), "text");
}

void TestMsrValues::masks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("mask");
    // parseMask takes 0x hex, $ hex and plain decimal, and gives 0 for text that is not a number.
    QTest::newRow("hex") << "0x1F" << quint64(31);
    QTest::newRow("hex zero") << "0x0" << quint64(0);
    QTest::newRow("decimal") << "15" << quint64(15);
    QTest::newRow("dollar") << "$10" << quint64(16);
    QTest::newRow("not a number") << "zz" << quint64(0);
    // All 64 bits survive, so the mask is not narrowed to a smaller type.
    QTest::newRow("64 bits") << "0xFFFFFFFFFFFFFFFE" << quint64(0xFFFFFFFFFFFFFFFEull);
}

void TestMsrValues::masks()
{
    QFETCH(QString, text);
    QTEST(msrvalue::parseMask(text), "mask");
}

void TestMsrValues::registers()
{
    // The four register bytes read as a float print with two decimals.
    QCOMPARE(msrvalue::primaryText(QByteArray("\x43\x18\x66\x66", 4), 2), QStringLiteral("152.40"));
    QCOMPARE(msrvalue::primaryText(QByteArray("\x7F\xC0\x00\x00", 4), 2), QStringLiteral("NAN"));
    // Secondary values are scaled by 10^prec: -127 with 2 gives -1.27.
    QCOMPARE(msrvalue::secondaryText(-127, 2), QStringLiteral("-1.27"));
    QCOMPARE(msrvalue::secondaryText(5, 0), QStringLiteral("5"));
    // -1000 marks an unknown angle ("---") and 1000 an empty one; any other value prints as it is.
    QCOMPARE(msrvalue::angleText(-1000), QStringLiteral("---"));
    QCOMPARE(msrvalue::angleText(1000), QString());
    QCOMPARE(msrvalue::angleText(-25), QStringLiteral("-25"));
    // In a little-endian read the first byte is least significant, so 01 02 gives 0x0201.
    QCOMPARE(msrvalue::bitsLittleEndian(QByteArray("\x01\x02", 2)), quint64(0x0201));
    double v = 1;
    // limitValue refuses "NAN" and empty text, and writes a value only for a number.
    QVERIFY(!msrvalue::limitValue(QStringLiteral("NAN"), &v));
    QVERIFY(!msrvalue::limitValue(QString(), &v));
    QVERIFY(msrvalue::limitValue(QStringLiteral("-1.5"), &v));
    QCOMPARE(v, -1.5);
}

QTEST_GUILESS_MAIN(TestMsrValues)
#include "test_values.moc"
