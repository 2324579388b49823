// Modbus RTU of vdevice, driven over its pseudo-terminal.
#include "vdeviceclient.h"

#include "common/codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

namespace {

// Builds a frame from byte values; each value is cut to its low 8 bits by the char cast.
QByteArray frame(std::initializer_list<int> bytes)
{
    QByteArray f;
    for (int b : bytes)
        f.append(char(b));
    return f;
}

// A function 16 frame for station 1, without CRC: start address and quantity high byte first, byte
// count 2n, then each value high byte first. writeRegisters(139, {a, b}) gives 01 10 00 8B 00 02
// 04 and four data bytes.
QByteArray writeRegisters(int address, const QList<int> &values)
{
    // The quantity's high byte is fixed at 0.
    QByteArray f = frame({1, 16, address >> 8, address & 0xFF, 0, int(values.size()), 2 * int(values.size())});
    for (int v : values)
        f.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    return f;
}

// A function 5 or 6 frame for station 1, without CRC: the address, then the value, each high byte
// first.
QByteArray writeOne(int function, int address, int value)
{
    return frame({1, function, address >> 8, address & 0xFF, (value >> 8) & 0xFF, value & 0xFF});
}

uint16_t reg(const QByteArray &reply, int k)
{
    // Register k of a read reply, after the 3-byte header, high byte first; k = 2 reads bytes 7
    // and 8.
    return uint16_t(uint8_t(reply[3 + 2 * k]) << 8 | uint8_t(reply[4 + 2 * k]));
}

bool crcOk(const QByteArray &reply)
{
    // 5 bytes is the shortest reply, an exception: station, function, code, CRC.
    return reply.size() >= 5 && VDeviceClient::withCrc(reply.chopped(2)) == reply;
}

} // namespace

class TestVDeviceModbus : public QObject
{
    Q_OBJECT

    QByteArray read(int function, int address, int count)
    {
        // Functions 1 and 2 pack eight bits to a byte, rounded up (9 inputs give 2 bytes);
        // register reads take 2 bytes each. The 5 extra bytes are station, function, count and
        // CRC, so read(3, 0, 8) expects 21.
        const int bytes = function <= 2 ? (count + 7) / 8 : 2 * count;
        return m_dev.modbus(VDeviceClient::readRequest(1, function, address, count), bytes + 5);
    }
    void login()
    {
        // Writes the password words at 139; register 136 then reads 1, the access flag.
        QCOMPARE(m_dev.modbus(writeRegisters(139, {0x3132, 0x3334}), 8).size(), 8);
        QCOMPARE(reg(read(3, 136, 1), 0), uint16_t(1));
    }

private Q_SLOTS:
    // Every test gets a freshly started device, so access, settings and events do not carry over.
    void init() { QVERIFY(m_dev.start({QStringLiteral("--link"), QStringLiteral("modbus")})); }
    void cleanup() { m_dev.stop(); }

    void nameReadKnownVector()
    {
        const QByteArray request = VDeviceClient::withCrc(VDeviceClient::readRequest(1, 3, 0, 8));
        // A fixed request and its CRC bytes; 0x4B37 over the ASCII digits 1 to 9 is the standard
        // CRC-16/MODBUS check value.
        QCOMPARE(request.toHex(' '), QByteArray("01 03 00 00 00 08 44 0c"));
        QCOMPARE(VDeviceClient::crcModbus("123456789"), uint16_t(0x4B37));
        const QByteArray reply = read(3, 0, 8);
        QCOMPARE(reply.size(), 21);
        QVERIFY(crcOk(reply));
        QCOMPARE(reply.left(3), frame({1, 3, 16}));
        // The 16-byte name is NUL-padded; the first compare cuts at the first NUL, the second
        // looks only at five characters.
        QCOMPARE(cp1251::decode(reply.mid(3, 16).left(reply.mid(3, 16).indexOf('\0'))), QStringLiteral("ТЗР-7"));
        QCOMPARE(cp1251::decode(reply.mid(3, 16)).left(5), QStringLiteral("ТЗР-7"));
        // Information registers: order code and the Modbus address.
        QCOMPARE(read(3, 8, 8).mid(3, 5), QByteArray("7-5-1"));
        QCOMPARE(reg(read(3, 3908, 1), 0), uint16_t(1));
    }

    void otherStationsAndBrokenFramesGetNoReply()
    {
        m_dev.send(VDeviceClient::withCrc(VDeviceClient::readRequest(2, 3, 0, 8)));
        QCOMPARE(m_dev.readQuiet(), QByteArray());
        QByteArray bad = VDeviceClient::withCrc(VDeviceClient::readRequest(1, 3, 0, 8));
        // Byte 7 is the second CRC byte; flipping one bit breaks the check.
        bad[7] = char(bad[7] ^ 1);
        m_dev.send(bad);
        QCOMPARE(m_dev.readQuiet(), QByteArray());
        m_dev.send(QByteArray("\x01\x03\x00", 3)); // a piece of a frame, then silence
        // A longer wait, to be sure the partial frame draws nothing even after a gap.
        QCOMPARE(m_dev.readQuiet(300), QByteArray());
        // A proper request still gets its full 21-byte reply.
        QCOMPARE(read(3, 0, 8).size(), 21);
    }

    void exceptions_data()
    {
        QTest::addColumn<QByteArray>("request");
        // Codes 1 to 3 follow the Modbus meanings (function, address, value); 4 is what this
        // device answers when access is missing.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("access");
        QTest::newRow("unknown function") << frame({1, 7}) << 1 << false;
        QTest::newRow("function 8") << frame({1, 8, 0, 0, 0, 0}) << 1 << false;
        QTest::newRow("unknown register") << VDeviceClient::readRequest(1, 3, 5000, 1) << 2 << false;
        // Registers 50 to 59, and part of that range is unknown.
        QTest::newRow("run into unknown") << VDeviceClient::readRequest(1, 3, 50, 10) << 2 << false;
        QTest::newRow("no such input") << VDeviceClient::readRequest(1, 4, 0, 1) << 2 << false;
        QTest::newRow("quantity 0") << VDeviceClient::readRequest(1, 3, 0, 0) << 3 << false;
        // 2005 to 2012 runs past the nine-register window at 2000 to 2008.
        QTest::newRow("past the event block") << writeRegisters(2005, {0, 0, 0, 0, 0, 0, 0, 0}) << 2 << false;
        QTest::newRow("setting without access") << writeOne(6, 322, 250) << 4 << false;
        QTest::newRow("breaker without access") << writeOne(5, 49, 0xFF00) << 4 << false;
        // A coil takes only 0xFF00 or 0x0000, so any other value is code 3.
        QTest::newRow("coil value") << writeOne(5, 49, 0x1234) << 3 << false;
        QTest::newRow("store without access") << writeOne(6, 0x89, 0x54FC) << 4 << false;
        // Past the access check: what no setting owns is still an unknown address.
        QTest::newRow("unowned register, function 6") << writeOne(6, 5000, 1) << 2 << true;
        QTest::newRow("unowned registers, function 16") << writeRegisters(5000, {1, 2}) << 2 << true;
        QTest::newRow("store with a wrong word") << writeOne(6, 0x89, 0x1234) << 3 << true;
    }
    void exceptions()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, code);
        QFETCH(bool, access);
        // The last three rows need the password first, or they would stop at code 4.
        if (access)
            login();
        const QByteArray reply = m_dev.modbus(request, 5);
        QCOMPARE(reply.size(), 5);
        QVERIFY(crcOk(reply));
        // An exception echoes the function with 0x80 set.
        QCOMPARE(uint8_t(reply[1]), uint8_t(request[1] | 0x80));
        QCOMPARE(int(reply[2]), code);
    }

    void passwordGrantsAccess()
    {
        QCOMPARE(reg(read(3, 136, 1), 0), uint16_t(0));
        // A wrong password leaves the access flag at 0.
        m_dev.modbus(writeRegisters(139, {0x3030, 0x3030}), 8);
        QCOMPARE(reg(read(3, 136, 1), 0), uint16_t(0));
        login();
    }

    void settingsWriteReadAndStore()
    {
        login();
        // A function 6 write answers with an echo of its request.
        QCOMPARE(m_dev.modbus(writeOne(6, 322, 250), 8), VDeviceClient::withCrc(writeOne(6, 322, 250)));
        QCOMPARE(reg(read(3, 322, 1), 0), uint16_t(250));             // float pr 2: 2.5
        QCOMPARE(m_dev.modbus(writeOne(6, 325, 0xFFD3), 8).size(), 8); // -45 degrees
        QCOMPARE(reg(read(3, 325, 1), 0), uint16_t(0xFFD3));
        // Three 5-bit fields: 3 << 10 | 2 << 5 | 1 = 3137.
        QCOMPARE(reg(read(3, 321, 1), 0), uint16_t(3 << 10 | 2 << 5 | 1)); // phases 1, 2, 3 packed
        const QByteArray name = cp1251::encode(QStringLiteral("Новый объект"));
        // The 12-byte name is padded with 4 NULs to fill 8 registers.
        const QByteArray padded = name + QByteArray(16 - name.size(), '\0');
        QList<int> regs;
        for (int i = 0; i < 16; i += 2)
            regs << (uint8_t(padded[i]) << 8 | uint8_t(padded[i + 1]));
        QCOMPARE(m_dev.modbus(writeRegisters(32, regs), 8).size(), 8);
        QCOMPARE(read(3, 32, 8).mid(3, name.size()), name);
        QCOMPARE(int(m_dev.modbus(writeOne(6, 322, 20001), 5)[2]), 3); // 200.01 A is above 40 x Iном 5
        // 0x89 is the store register; any word but 0x54FC is refused with code 3 and not stored.
        QCOMPARE(int(m_dev.modbus(writeOne(6, 0x89, 0x1111), 5)[2]), 3);
        QCOMPARE(m_dev.modbus(writeOne(6, 0x89, 0x54FC), 8), VDeviceClient::withCrc(writeOne(6, 0x89, 0x54FC)));
    }

    // A threshold in amperes travels as shown: the stored value x Iном x 10^pr.
    void scaledThresholdsTravelAsShown()
    {
        QCOMPARE(reg(read(3, 322, 1), 0), uint16_t(600)); // "Iср, А" 1.2 x 5 A
        QCOMPARE(reg(read(3, 370, 1), 0), uint16_t(250)); // "I0ср, А" 0.05 x 5 A, pr 3
        QCOMPARE(reg(read(3, 386, 1), 0), uint16_t(50));  // "Iуров, А" 0.1 x 5 A
        QCOMPARE(reg(read(3, 323, 1), 0), uint16_t(250)); // "Tср, с" is not scaled
        login();
        QCOMPARE(m_dev.modbus(writeOne(6, 322, 613), 8).size(), 8);
        QCOMPARE(reg(read(3, 322, 1), 0), uint16_t(613));
        // Worked example: 613 at 5 A and pr 2 stores 613 / 500 = 1.226; at 1 A it reads 1.226 × 1
        // × 100 = 122.6, sent as 123.
        QCOMPARE(m_dev.modbus(writeOne(6, 256, 0), 8).size(), 8); // Iном 1 A
        QCOMPARE(reg(read(3, 322, 1), 0), uint16_t(123));         // 1.226 x 1 A
        QCOMPARE(int(m_dev.modbus(writeOne(6, 386, 4), 5)[2]), 3); // 0.04 A: below 0.05 x 1 A
    }

    // Blocks: unknown registers between known ones read as 0.
    void blocksSpanUnknownRegisters()
    {
        // 278 to 288 is 11 registers, so 3 + 22 + 2 = 27 bytes, and index 10 is register 288.
        const QByteArray block = read(3, 278, 11); // 279..287 are not settings
        QCOMPARE(block.size(), 27);
        QCOMPARE(reg(block, 0), uint16_t(0));  // "Реле РВ6 от": none
        QCOMPARE(reg(block, 5), uint16_t(0));
        QCOMPARE(reg(block, 10), uint16_t(0)); // "Частота сети": the first choice
        // Index 2 of a read from 320 is register 322, the same 600 as a single read.
        QCOMPARE(reg(read(3, 320, 7), 2), uint16_t(600));
    }

    void measurementRegisters()
    {
        const QByteArray mask = read(2, 1000, 9);
        // Nine inputs take 2 bytes: the byte count 2, then FE and 01.
        QCOMPARE(mask.mid(2, 3), frame({2, 0xFE, 0x01}));
        const QByteArray kt = read(4, 100, 2);
        // Two registers, high word first, form the bits of a float; memcpy reinterprets them
        // without breaking aliasing rules.
        const uint32_t bits = uint32_t(reg(kt, 0)) << 16 | reg(kt, 1);
        float ia = 0;
        std::memcpy(&ia, &bits, 4);
        QVERIFY(qAbs(ia - 152.4f) < 2.0f);
        // The int16_t cast makes these signed readings.
        QVERIFY(qAbs(int16_t(reg(read(4, 102, 1), 0)) - 127) <= 2);
        QVERIFY(qAbs(int16_t(reg(read(4, 103, 1), 0)) + 25) <= 1);
        QCOMPARE(int16_t(reg(read(4, 143, 1), 0)), int16_t(1000)); // frequency: no angle
        // Bits 0 and 2 set give 1 + 4 = 5 in the first byte.
        QCOMPARE(read(2, 1300, 6).mid(2, 2), frame({1, 5}));        // inputs check, bits 0 and 2
        QCOMPARE(reg(read(3, 1320, 1), 0), uint16_t(1));            // breaker closed
        QCOMPARE(reg(read(4, 1331, 1), 0), uint16_t(12));
    }

    void clockRegisters()
    {
        // The year register comes from the device's clock, so only a lower bound is checked.
        QVERIFY(reg(read(3, 3000, 6), 0) >= 2024);
        login();
        // Year, month, day, hour, minute, second.
        QCOMPARE(m_dev.modbus(writeRegisters(3000, {2024, 12, 31, 23, 59, 30}), 8).size(), 8);
        const QByteArray t = read(3, 3000, 6);
        QCOMPARE(reg(t, 0), uint16_t(2024));
        QCOMPARE(reg(t, 2), uint16_t(31));
        // The seconds are 30 or more, unless the clock rolled from 23:59 to minute 0.
        QVERIFY(reg(t, 5) >= 30 || reg(t, 4) == 0);
        // Month 13 is refused with code 3.
        QCOMPARE(int(m_dev.modbus(writeRegisters(3000, {2024, 13, 1, 0, 0, 0}), 5)[2]), 3);
    }

    void breakerFollowsCoilsAndInterlocks()
    {
        login();
        // Inputs 4446 and 4447 share the first data byte: 1 is only 4446 set, 2 is only 4447 set.
        QCOMPARE(read(2, 4446, 2).at(3), char(1)); // on contact 1, off contact 0
        QCOMPARE(m_dev.modbus(writeOne(5, 49, 0xFF00), 8), VDeviceClient::withCrc(writeOne(5, 49, 0xFF00)));
        QCOMPARE(read(2, 4446, 2).at(3), char(2));
        QCOMPARE(read(2, 4451, 1).at(3), char(1)); // closing allowed now
        QCOMPARE(read(2, 4455, 1).at(3), char(1)); // opened by command
        QCOMPARE(reg(read(3, 1320, 1), 0), uint16_t(0));
        QCOMPARE(reg(read(4, 102, 1), 0), uint16_t(0)); // no load current through an open breaker
        QVERIFY(qAbs(int16_t(reg(read(4, 118, 1), 0)) - 5800) < 100); // the bus voltage stays
        // Control switched off at the panel: no command passes.
        QCOMPARE(m_dev.modbus(writeOne(6, 3211, 0), 8).size(), 8);
        // With value 0 at 3211, even the closing coil 48 gets code 4.
        QCOMPARE(int(m_dev.modbus(writeOne(5, 48, 0xFF00), 5)[2]), 4);
        QCOMPARE(int(m_dev.modbus(writeOne(6, 3211, 3), 5)[2]), 3); // only three choices
        QCOMPARE(m_dev.modbus(writeOne(6, 3211, 2), 8).size(), 8);
        QCOMPARE(m_dev.modbus(writeOne(5, 48, 0xFF00), 8).size(), 8);
        // Coil 48 closed it again: back to 1.
        QCOMPARE(read(2, 4446, 2).at(3), char(1));
        QCOMPARE(m_dev.modbus(writeOne(5, 16, 0), 8), VDeviceClient::withCrc(writeOne(5, 16, 0)));
        QCOMPARE(m_dev.modbus(writeOne(5, 17, 0), 8).size(), 8);
    }

    // A profile whose "Запрет Управления" indicator is lit: with interlocks
    // nothing may be switched, without them the breaker obeys.
    void prohibitionIndicatorBlocksSwitching()
    {
        m_dev.stop();
        QTemporaryDir dir;
        QVERIFY(VDeviceClient::copyDemoProfile(dir.path(), {QStringLiteral("device.xml")}));
        QFile in(VDeviceClient::demoProfile() + QStringLiteral("/device.xml"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(dir.filePath(QStringLiteral("device.xml")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Lights input 4449 by editing the profile text before the device reads it.
        out.write(in.readAll().replace("<input address=\"4449\" value=\"0\"/>", "<input address=\"4449\" value=\"1\"/>"));
        out.close();
        QVERIFY(m_dev.start({QStringLiteral("--link"), QStringLiteral("modbus"), QStringLiteral("--profile"), dir.path()}));
        login();
        QCOMPARE(read(2, 4449, 1).at(3), char(1));
        QCOMPARE(int(m_dev.modbus(writeOne(5, 49, 0xFF00), 5)[2]), 4);
        QCOMPARE(read(2, 4446, 1).at(3), char(1)); // still closed
        // Value 2 at 3211 drops the interlocks, so the breaker obeys despite the lit input.
        QCOMPARE(m_dev.modbus(writeOne(6, 3211, 2), 8).size(), 8);
        QCOMPARE(m_dev.modbus(writeOne(5, 49, 0xFF00), 8).size(), 8);
        QCOMPARE(read(2, 4446, 1).at(3), char(0));
    }

    void eventWindowAndRecords()
    {
        const QList<int> window = {0, 0, 0, 0, 32767, 65535, 999, 65535, 1};
        // The echo's start 0x07D0 is 2000, and its quantity is 9.
        QCOMPARE(m_dev.modbus(writeRegisters(2000, window), 8).mid(2, 4), frame({0x07, 0xD0, 0, 9}));
        QCOMPARE(reg(read(3, 2008, 1), 0), uint16_t(1));
        const int total = reg(read(4, 2100, 1), 0);
        QVERIFY(total > 150);
        const QByteArray first = read(4, 2100, 33);
        // 33 registers give a byte count of 66.
        QCOMPARE(int(uint8_t(first[2])), 66);
        // The event text takes 26 bytes starting at data byte 14, which is register 7.
        QCOMPARE(cp1251::decode(first.mid(3 + 14, 26)).section(QChar(0), 0, 0), QStringLiteral("Включение выключателя"));
        QCOMPARE(reg(first, 5), uint16_t(2)); // act: position 2, "Вкл."
        QCOMPARE(m_dev.modbus(writeOne(6, 2008, 1), 8).size(), 8); // next event
        QCOMPARE(reg(read(3, 2008, 1), 0), uint16_t(1));
        const QByteArray second = read(4, 2100, 33);
        // Registers 1 and 2 form a 32-bit value that must grow from the first event to the next.
        QVERIFY((uint32_t(reg(second, 1)) << 16 | reg(second, 2)) > (uint32_t(reg(first, 1)) << 16 | reg(first, 2)));
        // Deleting needs access.
        QList<int> all = window;
        // The window's last register set to 3 asks for deletion, which is refused with code 4
        // until login.
        all[8] = 3;
        QCOMPARE(int(m_dev.modbus(writeRegisters(2000, all), 5)[2]), 4);
        login();
        QCOMPARE(m_dev.modbus(writeRegisters(2000, all), 8).size(), 8);
        QCOMPARE(reg(read(3, 2008, 1), 0), uint16_t(3));
        m_dev.modbus(writeRegisters(2000, window), 8);
        // After deletion, rewriting the window shows an event count of 0.
        QCOMPARE(reg(read(4, 2100, 1), 0), uint16_t(0));
    }

    void recorderAreas()
    {
        // Four registers from 0xFF80: zero time and zero ms, then 1, which starts the list from
        // its beginning.
        QCOMPARE(m_dev.modbus(writeRegisters(0xFF80, {0, 0, 0, 1}), 8).size(), 8);
        QStringList reasons;
        QList<QPair<uint32_t, uint16_t>> times;
        // At most five steps, stopping as soon as register 0xFE2A is no longer 0.
        for (int i = 0; i < 5 && reg(read(4, 0xFE2A, 1), 0) == 0; ++i) {
            const QByteArray e = read(4, 0xFE02, 12);
            reasons << cp1251::decode(e.mid(3, 18)).section(QChar(0), 0, 0);
            // Seconds from registers 9 and 10, high word first, and milliseconds from register 11.
            times.append({uint32_t(reg(e, 9)) << 16 | reg(e, 10), reg(e, 11)});
            // Writing 1 to 0xFF83 moves to the next entry.
            m_dev.modbus(writeOne(6, 0xFF83, 1), 8);
        }
        QCOMPARE(reasons, (QStringList{QStringLiteral("МТЗ-1"), QStringLiteral("ЗЗ"), QStringLiteral("Внешний пуск")}));
        QCOMPARE(reg(read(4, 0xFE2A, 1), 0), uint16_t(3)); // end of the list

        // The second entry's time selects that record.
        const auto [sec, ms] = times[1];
        // The 32-bit seconds value is split into two words, high word first.
        QCOMPARE(m_dev.modbus(writeRegisters(0xFF80, {int(sec >> 16), int(sec & 0xFFFF), ms, 1}), 8).size(), 8);
        const QByteArray d = read(4, 0xFE00, 24);
        QCOMPARE(uint32_t(reg(d, 0)) << 16 | reg(d, 1), uint32_t(101));
        QCOMPARE(reg(d, 17), uint16_t(11));
        QCOMPARE(reg(d, 19), uint16_t(1000));
        QCOMPARE(m_dev.modbus(writeOne(6, 0xFF84, 0), 8).size(), 8);
        const QByteArray c = read(4, 0xFE18, 16);
        QCOMPARE(reg(c, 0), uint16_t(1));
        QCOMPARE(c.mid(5, 2), QByteArray("Ia"));
        const uint32_t mull = uint32_t(reg(c, 12)) << 16 | reg(c, 13);
        float f = 0;
        std::memcpy(&f, &mull, 4);
        QCOMPARE(f, 0.01f);
        QCOMPARE(m_dev.modbus(writeRegisters(0xFF85, {0, 0}), 8).size(), 8);
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(m_dev.modbus(writeOne(6, 0xFF87, 1), 8).size(), 8);
            const QByteArray s = read(4, 0xFE2A, 21);
            QCOMPARE(reg(s, 0), uint16_t(0));
            // Bit 0 of register 18 in each sample is set.
            QCOMPARE(reg(s, 18) & 1, 1); // breaker closed before the fault
        }
        // The writes to 0xFF88 and 0xFF89 follow login.
        login();
        QCOMPARE(m_dev.modbus(writeOne(6, 0xFF88, 1), 8).size(), 8);
        QCOMPARE(reg(read(4, 0xFE2A, 1), 0), uint16_t(0));
        QCOMPARE(m_dev.modbus(writeOne(6, 0xFF89, 1), 8).size(), 8);
        m_dev.modbus(writeRegisters(0xFF80, {0, 0, 0, 1}), 8);
        // After 0xFF89, restarting the list finds its end at once.
        QCOMPARE(reg(read(4, 0xFE2A, 1), 0), uint16_t(3)); // nothing left
    }

    // Requests of every function over the whole address space, well framed
    // or not, sent in bursts: the device must still answer afterwards.
    void randomFramesNeverStopTheDevice()
    {
        login();
        // A fixed seed, so a failing run repeats exactly.
        QRandomGenerator rng(1970);
        const int functions[] = {1, 2, 3, 4, 5, 6, 16, 7, 43};
        const int hot[] = {0, 8, 136, 139, 322, 1000, 2000, 2100, 3000, 3211, 4446, 0xFE00, 0xFE2A, 0xFF80, 0xFF87};
        for (int burst = 0; burst < 40; ++burst) {
            QByteArray frames;
            for (int i = 0; i < 20; ++i) {
                const int f = functions[rng.bounded(9)];
                // Three addresses in four fall within 16 of an address the tests use; the rest can
                // be anywhere in 0 to 65535.
                const int a = rng.bounded(4) ? hot[rng.bounded(15)] + rng.bounded(16) : rng.bounded(65536);
                // Two quantities in three fall in 1 to 39; the rest can be any 16-bit value.
                const int q = rng.bounded(3) ? rng.bounded(1, 40) : rng.bounded(65536);
                // One frame in three goes to station 0; the rest go to station 1.
                QByteArray fr = VDeviceClient::readRequest(rng.bounded(3) ? 1 : 0, f, a, q);
                // Function 16 is rebuilt: quantity n in bytes 4 and 5, byte count 2n, then 2n
                // random bytes.
                if (f == 16) {
                    const int n = rng.bounded(1, 12);
                    fr[4] = 0;
                    fr[5] = char(n);
                    fr.append(char(2 * n));
                    for (int k = 0; k < 2 * n; ++k)
                        fr.append(char(rng.bounded(256)));
                }
                // One frame in twenty is sent without its CRC.
                frames += rng.bounded(20) ? VDeviceClient::withCrc(fr) : fr;
            }
            m_dev.send(frames);
            // Drains the replies between bursts.
            m_dev.readQuiet(30);
        }
        m_dev.readQuiet(400);
        QCOMPARE(m_dev.process().state(), QProcess::Running);
        // A proper request still gets its 21-byte reply.
        QCOMPARE(read(3, 0, 8).size(), 21);
    }

    void stationAddressOptionAndLog()
    {
        m_dev.stop();
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("frames.log"));
        QVERIFY(m_dev.start({QStringLiteral("--link"), QStringLiteral("modbus"), QStringLiteral("--address"),
                             QStringLiteral("7"), QStringLiteral("--log"), log}));
        QCOMPARE(m_dev.modbus(VDeviceClient::readRequest(7, 3, 0, 8), 21).size(), 21);
        m_dev.send(VDeviceClient::withCrc(VDeviceClient::readRequest(1, 3, 0, 8)));
        // --address 7 makes station 1 get no reply.
        QCOMPARE(m_dev.readQuiet(), QByteArray());
        m_dev.stop();
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("07 03 00 00 00 08 44 6A\n01 03 00 00 00 08 44 0C\n"));
    }

private:
    VDeviceClient m_dev;
};

QTEST_GUILESS_MAIN(TestVDeviceModbus)
#include "test_vdevice_modbus.moc"
