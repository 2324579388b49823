// The record description and channels as the device sends them, the block
// plan, the sample blocks, sample times, the time texts and the record list.
#include "recorder/oscconfig.h"
#include "recorder/recorddata.h"
#include "recorder/recordlist.h"
#include "recorder/recordtime.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

namespace {

// Builds the quint32 seconds count of a UTC wall-clock time. In timeTexts the texts show this same
// 12:45:01, so the record time functions read the count as UTC.
quint32 deviceSeconds(int y, int mo, int d, int h, int mi, int s)
{
    return quint32(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch());
}

// Packs each value into two bytes, low byte first, keeping only its low 16 bits. For example, -2
// becomes 0xFE 0xFF, and 0xFFFF and -1 give identical bytes.
QByteArray le16(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    return out;
}

// Frames sample bytes the way sampleblock::check accepts as Good: the samples, then their CRC low
// byte first, then a newline. Four 16-bit samples give bytes 0..7, the CRC at 8..9 and the newline
// at 10.
QByteArray block(const QByteArray &samples)
{
    const quint16 crc = sampleblock::crc(samples.constData(), samples.size());
    return samples + char(crc & 0xFF) + char(crc >> 8) + '\n';
}

} // namespace

class TestRecorderModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordConfig_data();
    void recordConfig();
    void configChecks_data();
    void configChecks();
    void channelInfo_data();
    void channelInfo();
    void modbusDescription();
    void blockPlan_data();
    void blockPlan();
    void blockVerdict_data();
    void blockVerdict();
    void decodesSamples();
    void sampleTimesDoNotDrift();
    void timeTexts();
    void comtradeTimeLines_data();
    void comtradeTimeLines();
    void listMerges();
    void digitalColumnsFollowTheMasks();
};

// Each row gives a device reply, whether parseRecordConfig accepts it, and the channel and sample
// counts left in cfg afterwards. The ten items may come as attributes or as child elements.
void TestRecorderModel::recordConfig_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("channels");
    QTest::addColumn<quint32>("samples");
    const QString all = QStringLiteral(
        "<RECCFG channelsQTY=\"11\" lineFreq=\"50\" smplFreq=\"1000\" smplQTY=\"101\" firstSmplTime=\"1765362424\" "
        "firstSmplTimeMs=\"450\" issueTime=\"1765362425\" issueTimeMs=\"480\" discBitmask=\"3\" protectBitmask=\"3\"/>");
    QTest::newRow("attributes") << all << true << 11 << quint32(101);
    QTest::newRow("child elements") << QStringLiteral(
        "<R><channelsQTY>2</channelsQTY><lineFreq>50</lineFreq><smplFreq>600</smplFreq><smplQTY>7</smplQTY>"
        "<firstSmplTime>1</firstSmplTime><firstSmplTimeMs>2</firstSmplTimeMs><issueTime>3</issueTime>"
        "<issueTimeMs>4</issueTimeMs><discBitmask>0</discBitmask><protectBitmask>0</protectBitmask></R>")
                                    << true << 2 << quint32(7);
    // Dropping lineFreq leaves nine of the ten items. The parse then fails, yet the values it did
    // read stay in cfg, so 11 and 101 are still expected.
    QTest::newRow("nine items") << QString(all).remove(QStringLiteral("lineFreq=\"50\" ")) << false << 11 << quint32(101);
    // A reply cut off mid-attribute stores nothing, so the fields keep the zero of a default
    // TOscCfg.
    QTest::newRow("garbage") << QStringLiteral("<RECCFG channelsQTY=\"11\" lineFr") << false << 0 << quint32(0);
    QTest::newRow("error reply") << QStringLiteral("ERROR") << false << 0 << quint32(0);
}

void TestRecorderModel::recordConfig()
{
    QFETCH(QString, reply);
    QFETCH(bool, valid);
    TOscCfg cfg;
    QCOMPARE(parseRecordConfig(reply, &cfg), valid);
    QTEST(cfg.channelsQTY, "channels");
    QTEST(cfg.smplQTY, "samples");
}

// checkRecordConfig returns an empty text for a sound description, or a message naming the bad
// field and its value. Each failing row breaks exactly one field; 999 is the largest millisecond
// that passes.
void TestRecorderModel::configChecks_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<quint32>("samples");
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("message");
    QTest::newRow("sound") << 4 << 1000 << quint32(100) << 999 << QString();
    QTest::newRow("no channels") << 0 << 1000 << quint32(100) << 0
                                 << QStringLiteral("Ошибка! Количество измеряемых каналов = 0");
    QTest::newRow("absurd channels") << 60000 << 1000 << quint32(100) << 0
                                     << QStringLiteral("Ошибка! Количество измеряемых каналов = 60000");
    QTest::newRow("no rate") << 4 << 0 << quint32(100) << 0 << QStringLiteral("Ошибка! Частота дискретизации = 0");
    QTest::newRow("no samples") << 4 << 1000 << quint32(0) << 0 << QStringLiteral("Ошибка! Количество выборок = 0");
    QTest::newRow("absurd samples") << 4 << 1000 << quint32(4000000000u) << 0
                                    << QStringLiteral("Ошибка! Количество выборок = 4000000000");
    QTest::newRow("milliseconds") << 4 << 1000 << quint32(100) << 1000
                                  << QStringLiteral("Ошибка! Миллисекунды времени осциллограммы вне пределов 0..999");
}

void TestRecorderModel::configChecks()
{
    // Only the four checked fields are set; the rest keep their defaults.
    TOscCfg cfg;
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(quint32, samples);
    QFETCH(int, ms);
    cfg.channelsQTY = channels;
    cfg.smplFreq = rate;
    cfg.smplQTY = samples;
    cfg.issueTimeMs = ms;
    QTEST(checkRecordConfig(cfg), "message");
}

// Types 2 and 3 cut Mull to a whole number, and a factor too large for one gives "0". An unknown
// type fails and reports its number through the third argument. The discrete row passes with a
// non-numeric Delay and no Max, while four items are too few.
void TestRecorderModel::channelInfo_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("unknownType");
    QTest::addColumn<QString>("mull");
    QTest::addColumn<QString>("desc");
    QTest::newRow("analog keeps its factor")
        << QStringLiteral("<CHANNEL Type=\"1\" Desc=\"Ia\" ValueDesc=\"A\" Mull=\"0.0100\" Offset=\"0\" Delay=\"0\" "
                          "Min=\"-32768\" Max=\"32767\"/>")
        << true << 0 << QStringLiteral("0.0100") << QStringLiteral("Ia");
    QTest::newRow("discrete factor cut to whole")
        << QStringLiteral("<CHANNEL Type=\"2\" Desc=\"РПВ\" Mull=\"2.9\" Offset=\"-1.5\" Delay=\"x\" Min=\"0\"/>")
        << true << 0 << QStringLiteral("2") << QStringLiteral("РПВ");
    QTest::newRow("discrete factor beyond any whole number")
        << QStringLiteral("<CHANNEL Type=\"3\" Desc=\"МТЗ\" Mull=\"4.4e75\" Offset=\"0\" Delay=\"0\" Min=\"0\"/>")
        << true << 0 << QStringLiteral("0") << QStringLiteral("МТЗ");
    QTest::newRow("unknown type") << QStringLiteral("<CHANNEL Type=\"7\" Desc=\"X\" Mull=\"1\" Offset=\"0\" Delay=\"0\"/>")
                                  << false << 7 << QString() << QString();
    QTest::newRow("four items") << QStringLiteral("<CHANNEL Type=\"1\" Desc=\"X\" Mull=\"1\" Offset=\"0\"/>") << false << 0
                                << QStringLiteral("1") << QStringLiteral("X");
    QTest::newRow("garbage") << QStringLiteral("Busy") << false << 0 << QString() << QString();
}

void TestRecorderModel::channelInfo()
{
    QFETCH(QString, reply);
    TChCfg channel;
    int unknown = 0;
    QTEST(parseChannelInfo(reply, &channel, &unknown), "valid");
    QTEST(unknown, "unknownType");
    QFETCH(bool, valid);
    // Fields are compared unless the failure came from an unknown type. For the garbage row this
    // checks that both stay empty, and for the four-item row that Mull and Desc were still filled.
    if (valid || unknown == 0) {
        QTEST(channel.Mull, "mull");
        QTEST(channel.Desc, "desc");
    }
}

void TestRecorderModel::modbusDescription()
{
    // Twenty-four registers of two bytes. The sample count spans registers 0 and 1 (0x0001_86A0),
    // and the issue time spans 11 and 12, high word first.
    QByteArray regs(48, '\0');
    // Writes register reg high byte first at bytes 2*reg and 2*reg+1; char(value) keeps only the
    // low byte.
    auto put = [&](int reg, int value) {
        regs[2 * reg] = char(value >> 8);
        regs[2 * reg + 1] = char(value);
    };
    put(0, 1), put(1, 0x86A0); // 100000 samples
    put(11, 0x6939), put(12, 0x1234), put(13, 999);
    put(17, 11), put(18, 50), put(19, 2000), put(21, 3), put(23, 0x8001);
    TOscCfg cfg;
    decodeModbusRecordConfig(regs, &cfg);
    QCOMPARE(cfg.smplQTY, 100000u);
    QCOMPARE(cfg.issueTime, 0x69391234u);
    QCOMPARE(cfg.issueTimeMs, 999);
    QCOMPARE(cfg.channelsQTY, 11);
    QCOMPARE(cfg.smplFreq, 2000);
    QCOMPARE(cfg.discBitmask, 3u);
    QCOMPARE(cfg.protectBitmask, 0x8001u);

    // Sixteen channel registers: the type in byte 1, the description from byte 2, the unit at byte
    // 20, the factor at 24..27, Min at 28..29 (0x8000) and Max at 30..31 (0x7FFF), all high byte
    // first.
    QByteArray ch(32, '\0');
    ch[1] = 1;
    ch.replace(2, 4, QByteArray("\xD3\xE0\0\0", 4)); // "Уа" in Windows-1251
    ch.replace(20, 1, "V");
    const float mull = 0.01f;
    quint32 bits;
    // Takes the float's IEEE bit pattern so it can be written out most significant byte first.
    std::memcpy(&bits, &mull, 4);
    ch[24] = char(bits >> 24), ch[25] = char(bits >> 16), ch[26] = char(bits >> 8), ch[27] = char(bits);
    ch[28] = char(0x80), ch[29] = 0, ch[30] = 0x7F, ch[31] = char(0xFF);
    TChCfg c;
    QVERIFY(decodeModbusChannel(ch, &c));
    QCOMPARE(c.Desc, QStringLiteral("Уа"));
    QCOMPARE(c.ValueDesc, QStringLiteral("V"));
    // An analog factor is decoded as a float and printed with six decimals.
    QCOMPARE(c.Mull, QStringLiteral("0.010000"));
    QCOMPARE(c.Min, QStringLiteral("-32768"));
    QCOMPARE(c.Max, QStringLiteral("32767"));
    ch[1] = 2;
    // For type 2 the same four bytes are read as a signed 32-bit integer: 0xFFFFFFFE is -2, not a
    // float.
    ch[24] = char(0xFF), ch[25] = char(0xFF), ch[26] = char(0xFF), ch[27] = char(0xFE);
    QVERIFY(decodeModbusChannel(ch, &c));
    QCOMPARE(c.Mull, QStringLiteral("-2"));
    ch[1] = 9;
    QVERIFY(!decodeModbusChannel(ch, &c));
}

void TestRecorderModel::blockPlan_data()
{
    // samplesPerBlock returns how many samples one block request asks for. Every row agrees with
    // 300 bytes divided by the sample size, rounded half to even, and never less than one. For
    // example, 300/18 = 16.7 gives 17, 300/24 = 12.5 gives 12, and 300/600 = 0.5 gives 0, raised
    // to 1. A size of 0 also gives 1.
    QTest::addColumn<int>("bytesPerSample");
    QTest::addColumn<int>("samples");
    QTest::newRow("four analog and a word") << 10 << 30;
    QTest::newRow("demo device") << 18 << 17;
    QTest::newRow("half rounds to even") << 24 << 12; // 12.5
    QTest::newRow("one huge sample") << 600 << 1;
    QTest::newRow("never zero") << 0 << 1;
}

void TestRecorderModel::blockPlan()
{
    QFETCH(int, bytesPerSample);
    QTEST(samplesPerBlock(bytesPerSample), "samples");
}

void TestRecorderModel::blockVerdict_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("verdict");
    const QByteArray good = block(le16({1, -2, 3, 4}));
    QByteArray badCrc = good;
    // Byte 8 is the CRC low byte, since the samples occupy bytes 0..7.
    badCrc[8] = char(badCrc[8] ^ 1);
    QTest::newRow("good") << good << 2 << int(sampleblock::Verdict::Good);
    QTest::newRow("bad checksum") << badCrc << 2 << int(sampleblock::Verdict::Bad);
    // Asking for three samples wants twelve sample bytes, so the same eight-byte block no longer
    // passes.
    QTest::newRow("short block") << good << 3 << int(sampleblock::Verdict::Bad);
    QTest::newRow("cut off") << good.left(7) << 2 << int(sampleblock::Verdict::Bad);
    QTest::newRow("device error") << QByteArray("Error\n") << 2 << int(sampleblock::Verdict::DeviceError);
    QTest::newRow("busy") << QByteArray("Busy\n") << 2 << int(sampleblock::Verdict::Busy);
}

void TestRecorderModel::blockVerdict()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, samples);
    // With 4 bytes per sample, two samples match the eight sample bytes that block() framed.
    QTEST(int(sampleblock::check(reply, samples, 4)), "verdict");
}

void TestRecorderModel::decodesSamples()
{
    TOscCfg cfg;
    // Two analog channels and one discrete and one protection word make four 16-bit values, or 8
    // bytes per sample.
    cfg.channels = {{AnalogChannel, "Ia"}, {AnalogChannel, "Ib"}, {DiscreteChannel, "D"}, {ProtectionChannel, "P"}};
    QCOMPARE(cfg.bytesPerSample(), 8);
    RecordData data;
    data.reset(cfg);
    // Six bytes are not a whole sample, so the block is refused and nothing is added; the next
    // block alone gives the count of 2.
    QVERIFY(!data.appendBlock(le16({1, 2, 3})));
    // Analog values read back signed and the two words unsigned, so the same bytes give -1 as
    // analog or 0xFFFF as a word.
    QVERIFY(data.appendBlock(le16({-32768, 32767, 0xFFFF, 0x8001, 5, -1, 2, 1})));
    QCOMPARE(data.count(), 2);
    QCOMPARE(data.analog(0, 0), qint16(-32768));
    QCOMPARE(data.analog(0, 1), qint16(32767));
    QCOMPARE(data.word(0, DiscreteChannel), quint16(0xFFFF));
    QCOMPARE(data.word(0, ProtectionChannel), quint16(0x8001));
    QCOMPARE(data.analog(1, 1), qint16(-1));

    // Twenty-one registers, high byte first. Here the analog values sit at registers 1 and 2, and
    // register 0 is left zero.
    QByteArray regs(42, '\0');
    regs[2] = char(0xFF), regs[3] = char(0x38); // -200, big-endian
    regs[5] = 7;
    regs[37] = 3;                              // register 18: the discrete word
    regs[41] = 1;                              // register 20: the protection word
    QVERIFY(data.appendRegisters(regs));
    QCOMPARE(data.count(), 3);
    QCOMPARE(data.analog(2, 0), qint16(-200));
    QCOMPARE(data.analog(2, 1), qint16(7));
    QCOMPARE(data.word(2, DiscreteChannel), quint16(3));
    QCOMPARE(data.word(2, ProtectionChannel), quint16(1));
}

void TestRecorderModel::sampleTimesDoNotDrift()
{
    // The results match (n - 1) * 1000000 / rate microseconds for the 1-based sample n, cut to a
    // whole number. Adding the rounded step 333333 three million times would give 999999000000,
    // not the 10^12 expected here, which also needs 64 bits.
    QCOMPARE(RecordData::timeOffset(1, 3), 0);
    QCOMPARE(RecordData::timeOffset(2, 3), 333333);
    QCOMPARE(RecordData::timeOffset(3000001, 3), 1000000000000LL / 1);
    QCOMPARE(RecordData::timeOffset(10001, 2400), 4166666); // 10000 / 2400 s, cut
    QCOMPARE(RecordData::timeOffset(2000000, 4000), 499999750);
}

void TestRecorderModel::timeTexts()
{
    // The list text has two spaces before the time. The file base name is the same digits without
    // separators. The 1991 line is month/day/two-digit year and the 2013 line day/month/four-digit
    // year, both with the milliseconds widened to six digits (7 becomes .007000).
    const quint32 t = deviceSeconds(2015, 3, 5, 12, 45, 1);
    QCOMPARE(recordtime::listText(t, 45), QStringLiteral("05.03.2015  12:45:01.045"));
    QCOMPARE(recordtime::baseName(t, 45), QStringLiteral("05032015_124501045"));
    QCOMPARE(recordtime::comtrade1991(t, 7), QStringLiteral("03/05/15,12:45:01.007000"));
    QCOMPARE(recordtime::comtrade2013(t, 7), QStringLiteral("05/03/2015,12:45:01.007000"));
}

void TestRecorderModel::comtradeTimeLines_data()
{
    // Both COMTRADE forms map back to the same list text. An impossible month, a one-digit field,
    // a missing fraction or a line that is no date at all yields an empty text.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("listText");
    QTest::newRow("1991") << QStringLiteral("03/05/15,12:45:01.045000") << QStringLiteral("05.03.2015  12:45:01.045");
    QTest::newRow("2013") << QStringLiteral("05/03/2015,12:45:01.045000") << QStringLiteral("05.03.2015  12:45:01.045");
    QTest::newRow("not a date") << QStringLiteral("13/45/15,12:45:01.045000") << QString();
    QTest::newRow("one-digit month") << QStringLiteral("3/05/15,12:45:01.045000") << QString();
    QTest::newRow("no fraction") << QStringLiteral("03/05/15,12:45:01") << QString();
    QTest::newRow("garbage") << QStringLiteral("../../etc/passwd") << QString();
}

void TestRecorderModel::comtradeTimeLines()
{
    QFETCH(QString, line);
    QTEST(recordtime::listTextFromComtrade(line), "listText");
}

void TestRecorderModel::listMerges()
{
    // Rows merge by record time. A stored file and a device record of the same seconds and
    // milliseconds share one row, which becomes read and on the device.
    RecordList list;
    const quint32 t = deviceSeconds(2026, 12, 9, 10, 15, 42);
    RecordRow stored;
    stored.timeText = recordtime::listText(t, 125);
    stored.status = recordstatus::stored();
    stored.fileName = QStringLiteral("09122026_101542125.CFG");
    list.addStoredRecord(stored);
    list.addStoredRecord(stored); // a second file of the same time: one row
    QCOMPARE(list.count(), 1);
    QVERIFY(!list.row(0).onDevice);

    list.AddDeviceRecord(t, 125, QStringLiteral("МТЗ-1"));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.row(0).status, recordstatus::read());
    QVERIFY(list.row(0).onDevice);
    QCOMPARE(list.row(0).reason, QStringLiteral("МТЗ-1"));

    // Two records of the same time are both listed.
    list.AddDeviceRecord(t + 60, 0, QStringLiteral("А"));
    list.AddDeviceRecord(t + 60, 0, QStringLiteral("Б"));
    // The two device records at t + 60 do not merge with each other, so three rows.
    QCOMPARE(list.count(), 3);
    // Numbers are one-based and padded to four characters.
    QCOMPARE(list.cell(2, RecordList::ColNumber), QStringLiteral("   3"));
    // nextNew(from) gives the first row at or after from whose status is still new, or -1 if there
    // is none. Row 0 is already read, so the search from 0 lands on 1.
    QCOMPARE(list.nextNew(0), 1);
    QCOMPARE(list.nextNew(2), 2);
    // With the last argument false the row becomes partial, not stored, and the search passes it.
    list.markStored(1, QStringLiteral("x.CFG"), QStringLiteral("D"), DevicePlace(), false);
    QCOMPARE(list.row(1).status, recordstatus::partial());
    QCOMPARE(list.nextNew(0), 2);
    list.markAllDeleted();
    QCOMPARE(list.nextNew(0), -1);
    QCOMPARE(list.row(0).status, recordstatus::deleted());
    QCOMPARE(RecordList::header(RecordList::ColStatus).at(1), QChar(u'C')); // a Latin capital
}

void TestRecorderModel::digitalColumnsFollowTheMasks()
{
    TOscCfg cfg;
    cfg.channels = {{AnalogChannel, "Ia"}, {DiscreteChannel, "D1"}, {DiscreteChannel, "D2"},
                    {ProtectionChannel, "P1"}, {ProtectionChannel, "P2"}};
    cfg.discBitmask = 0b101;  // two bits, two channels
    cfg.protectBitmask = 0x8; // one bit, two channels: the second has no data
    // Digital columns follow the set mask bits in order. Discrete bits come before protection
    // bits, and each set bit takes the next channel of its kind.
    QList<DigitalColumn> columns = cfg.digitalColumns();
    QCOMPARE(columns.size(), 3);
    QCOMPARE(columns[1].bit, 2);
    QCOMPARE(cfg.columnName(columns[1]), QStringLiteral("D2"));
    QCOMPARE(cfg.columnName(columns[2]), QStringLiteral("P1"));
    cfg.discBitmask = 0x7; // three bits, two channels: the third is named by its bit
    columns = cfg.digitalColumns();
    QCOMPARE(columns.size(), 4);
    QCOMPARE(cfg.columnName(columns[2]), QStringLiteral("Дискретный вход, бит 2"));
    cfg.discBitmask = 0x30000; // bits above 15 are not recorded
    // Only protection bit 3 is left.
    QCOMPARE(cfg.digitalColumns().size(), 1);
}

// Nothing here draws, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestRecorderModel)
#include "test_model.moc"
