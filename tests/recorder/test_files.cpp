// COMTRADE files of a record, both forms and both data kinds, read back by
// the program's reader; the disk scan of stored records, hostile files
// included.
#include "common/codec.h"
#include "common/insidefolder.h"
#include "recorder/comtrade.h"
#include "recorder/comtraderecord.h"
#include "recorder/recordstore.h"
#include "recorder/recordtime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

quint32 deviceSeconds(int y, int mo, int d, int h, int mi, int s)
{
    // Gives whole seconds since the epoch in UTC, the form TOscCfg keeps its times in, with
    // milliseconds in separate fields.
    return quint32(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch());
}

// Packs each value as a little-endian 16-bit word, and negative values keep their two's-complement
// low bits.
QByteArray le16(const QList<int> &values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    return out;
}

// Two analog channels, two discrete inputs and a protection signal:
// trigger 5 March 2015 12:45:01.045, first sample 12:45:00.995.
struct Fixture
{
    TOscCfg cfg;
    RecordData data;
    Fixture()
    {
        // There are five channels: two analog, two discrete inputs chosen by discBitmask 0b11, and
        // one protection signal chosen by protectBitmask 0b100, sampled at 2400 Hz on a 50 Hz
        // line.
        cfg.channelsQTY = 5;
        cfg.lineFreq = 50;
        cfg.smplFreq = 2400;
        cfg.smplQTY = 4;
        cfg.issueTime = deviceSeconds(2015, 3, 5, 12, 45, 1);
        cfg.issueTimeMs = 45;
        cfg.firstSmplTime = deviceSeconds(2015, 3, 5, 12, 45, 0);
        cfg.firstSmplTimeMs = 995;
        cfg.discBitmask = 0b11;
        cfg.protectBitmask = 0b100;
        cfg.channels = {
            {AnalogChannel, QStringLiteral("Ia, фаза A"), QStringLiteral("A"), QStringLiteral("0.01"),
             QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-32768"), QStringLiteral("32767")},
            {AnalogChannel, QStringLiteral("Ua"), QStringLiteral("V"), QStringLiteral("0.005"), QStringLiteral("1.5"),
             QStringLiteral("0"), QStringLiteral("-32768"), QStringLiteral("32767")},
            {DiscreteChannel, QStringLiteral("РПВ"), {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
            {DiscreteChannel, QStringLiteral("ДВ2"), {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
            {ProtectionChannel, QStringLiteral("МТЗ"), {}, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")},
        };
        data.reset(cfg);
        // Four samples of four words each: both analog values, the discrete word, then the
        // protection word. The first sample's 0b01 and 0b100 give the states 1, 0, 1 seen in the
        // expected data.
        data.appendBlock(le16({100, -200, 0b01, 0b100, -32768, 32767, 0b10, 0, 0, 1, 0b11, 0b100, 7, -7, 0, 0}));
    }
    RecordToStore record(bool complete = true) const
    {
        // complete = false marks a record whose samples stopped short, which partialRecord checks
        // in the INF file.
        return {cfg, data, QStringLiteral("РЗЛ-01"), QStringLiteral("Ввод 1, секция 2"), QStringLiteral("МТЗ-1"),
                complete};
    }
};

QString writeFiles(const QTemporaryDir &dir, const ComtradeFiles &files, const QString &base = QStringLiteral("r"))
{
    // Writes CFG, DAT and INF under base and returns the path without extension; open failures are
    // not checked here.
    for (const auto &[ext, bytes] : {std::pair{"CFG", files.cfg}, {"DAT", files.dat}, {"INF", files.inf}}) {
        QFile f(dir.filePath(base + QLatin1Char('.') + QLatin1String(ext)));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    return dir.filePath(base);
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestRecorderFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout1991IsExact();
    void readBack_data();
    void readBack();
    void partialRecord();
    void storeAndScan();
    void scanIgnoresCaseAndRefusesStrangers();
    void pathsStayInside();
};

void TestRecorderFiles::layout1991IsExact()
{
    Fixture fx;
    // A default ComtradeFormat produces the 1991 ASCII form.
    const ComtradeFiles files = buildComtrade(fx.record(), ComtradeFormat());
    const QString cfg = cp1251::decode(files.cfg);
    // Commas inside names become semicolons so the comma-separated fields keep their count. Dates
    // are mm/dd/yy, and the 1991 form ends with the data kind, without a time multiplier line.
    QCOMPARE(cfg, QStringLiteral("Ввод 1; секция 2,РЗЛ-01\r\n"
                                 "5,2A,3D\r\n"
                                 "1,Ia; фаза A,,,A,0.01,0,0,-32768,32767\r\n"
                                 "2,Ua,,,V,0.005,1.5,0,-32768,32767\r\n"
                                 "1,РПВ,0,0,0\r\n"
                                 "2,ДВ2,0,0,0\r\n"
                                 "3,МТЗ,0,0,0\r\n"
                                 "50\r\n"
                                 "1\r\n"
                                 "2400,4\r\n"
                                 "03/05/15,12:45:00.995000\r\n"
                                 "03/05/15,12:45:01.045000\r\n"
                                 "ASCII\r\n"));
    // Timestamps are sample · 10⁶ / 2400 µs truncated, so 416.67 becomes 416 and 833.3 becomes
    // 833.
    QCOMPARE(files.dat, QByteArray("1,0,100,-200,1,0,1\r\n"
                                   "2,416,-32768,32767,0,1,0\r\n"
                                   "3,833,0,1,1,1,1\r\n"
                                   "4,1250,7,-7,0,0,0\r\n"));
    QCOMPARE(cp1251::decode(files.inf), QStringLiteral("[Public Record_Information]\r\nSource=РЗЛ-01\r\n"
                                                       "Record_Information=Unknown,,МТЗ-1\r\n"));
}

void TestRecorderFiles::readBack_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<bool>("binary");
    QTest::newRow("1991") << int(ComtradeFormat::Rev1991) << false;
    QTest::newRow("2013 binary") << int(ComtradeFormat::Rev2013) << true;
    QTest::newRow("2013 ascii") << int(ComtradeFormat::Rev2013) << false;
}

void TestRecorderFiles::readBack()
{
    QFETCH(int, revision);
    QFETCH(bool, binary);
    Fixture fx;
    ComtradeFormat format;
    format.revision = ComtradeFormat::Revision(revision);
    format.binary = binary;
    // An offset of +330 minutes must appear as the time code "+5h30" in 2013 files.
    format.utcOffsetMinutes = 330;
    QTemporaryDir dir;
    const QString base = writeFiles(dir, buildComtrade(fx.record(), format));
    ComtradeRecord r;
    QString error;
    QVERIFY2(readComtradeRecord(base + ".CFG", &r, &error), qPrintable(error));
    const bool rev2013 = format.revision == ComtradeFormat::Rev2013;
    QCOMPARE(r.revision, rev2013 ? 2013 : 1991);
    QCOMPARE(r.dataKind, rev2013 && binary ? ComtradeRecord::Binary : ComtradeRecord::Ascii);
    QCOMPARE(r.station, QStringLiteral("Ввод 1; секция 2"));
    QCOMPARE(r.device, QStringLiteral("РЗЛ-01"));
    QCOMPARE(r.analog.size(), 2);
    QCOMPARE(r.digital.size(), 3);
    QCOMPARE(r.analog[0].name, QStringLiteral("Ia; фаза A"));
    QCOMPARE(r.analog[1].unit, QStringLiteral("V"));
    QCOMPARE(r.digital[2].name, QStringLiteral("МТЗ"));
    QCOMPARE(r.rates.size(), 1);
    QCOMPARE(r.rates[0].rate, 2400.0);
    QCOMPARE(r.rates[0].endSample, 4);
    QCOMPARE(r.lineFreq, 50.0);
    const qint64 start = QDateTime(QDate(2015, 3, 5), QTime(12, 45), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    QCOMPARE(r.startUs, start + 995'000);
    // The trigger at 12:45:01.045 is 50 ms after the first sample at 12:45:00.995.
    QCOMPARE(r.triggerOffsetUs(), 50'000);
    QCOMPARE(r.samples(), 4);
    const char bits[4][3] = {{1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    for (int s = 0; s < 4; ++s) {
        QCOMPARE(r.time[s], s * 1e6 / 2400);
        for (int d = 0; d < 3; ++d)
            QCOMPARE(r.digital[d].states[s], bits[s][d]);
        for (int a = 0; a < 2; ++a) {
            const double served = fx.data.analog(s, a);
            // Binary data cannot carry -32768: it marks a missing value there.
            QCOMPARE(r.analog[a].raw[s], rev2013 && binary ? qMax(served, -32767.0) : served);
        }
    }
    QCOMPARE(r.analog[0].value(0, true), 1.0);
    QCOMPARE(r.analog[1].value(3, false), -7 * 0.005 + 1.5);
    // The fixture's channels carry no transformer ratios.
    QVERIFY(!r.hasRatios());
    if (rev2013) {
        QCOMPARE(r.analog[0].primaryValues, false);
        // In binary data −32768 is the missing-value mark, so the stated minimum moves to −32767.
        QCOMPARE(r.analog[0].min, binary ? -32767.0 : -32768.0);
        QFile cfg(base + ".CFG");
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        // Only the binary 2013 file ends with this tail; the ASCII one names ASCII there instead,
        // so the comparison comes out false for it.
        QVERIFY(cfg.readAll().endsWith("BINARY\r\n1\r\n+5h30,+5h30\r\n0,0\r\n") == binary);
    }
}

void TestRecorderFiles::partialRecord()
{
    Fixture fx;
    fx.cfg.smplQTY = 1000; // 4 arrived
    // The rate line states the 4 samples present, while the INF file records how many were
    // expected.
    const ComtradeFiles files = buildComtrade(fx.record(false), ComtradeFormat());
    QVERIFY(cp1251::decode(files.cfg).contains(QStringLiteral("\r\n2400,4\r\n")));
    QVERIFY(cp1251::decode(files.inf).endsWith(QStringLiteral("Record_Status=Partial,received 4 of 1000 samples\r\n")));
}

void TestRecorderFiles::storeAndScan()
{
    QTemporaryDir data;
    RecordStore store;
    store.setDataFolder(data.path() + QLatin1Char('/'));
    DevicePlace place;
    place.object = QStringLiteral("Объект");
    place.connection = QStringLiteral("Ввод 1");
    place.serial = QStringLiteral("SN123456");
    QCOMPARE(store.prepare(place, QStringLiteral("РЗЛ-01")), RecordStore::Prepared::Ok);
    // The device folder joins the device name with the last four characters of the serial number.
    QCOMPARE(store.recordsFolder(),
             data.path() + QStringLiteral("/Проекты/Объект/Ввод 1/РЗЛ-01-3456/Осциллограммы/"));
    Fixture fx;
    ComtradeFormat f2013;
    f2013.revision = ComtradeFormat::Rev2013;
    // The complete 1991 form is stored first, then the partial 2013 form under the same base name;
    // each pass scans with a fresh store, so only what is on disk counts.
    for (const auto &[format, complete] : {std::pair{ComtradeFormat(), true}, {f2013, false}}) {
        const ComtradeFiles files = buildComtrade(fx.record(complete), format);
        // The base name comes from the trigger time, e.g. 05032015_124501045.
        const QString base = recordtime::baseName(fx.cfg.issueTime, fx.cfg.issueTimeMs) + QLatin1Char('.');
        QVERIFY(store.writeFile(base + "DAT", files.dat));
        QVERIFY(store.writeFile(base + "CFG", files.cfg));
        QVERIFY(store.writeFile(base + "INF", files.inf));
        RecordStore other;
        other.setDataFolder(store.dataFolder());
        const QList<RecordRow> rows = other.scan(place, QStringLiteral("РЗЛ-01"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].timeText, QStringLiteral("05.03.2015  12:45:01.045"));
        QCOMPARE(rows[0].fileName, QStringLiteral("05032015_124501045.CFG"));
        QCOMPARE(rows[0].reason, QStringLiteral("МТЗ-1"));
        // The status follows the INF file of whichever form was written last.
        QCOMPARE(rows[0].status, complete ? recordstatus::stored() : recordstatus::storedPartial());
        QCOMPARE(rows[0].connection, QStringLiteral("Ввод 1"));
        QVERIFY(!rows[0].onDevice);
        fx.cfg.issueTime += 0; // the second form replaces the first
    }
    // Both passes wrote the same three names, so only three files remain.
    QCOMPARE(QDir(store.recordsFolder()).entryList(QDir::Files).size(), 3);
}

void TestRecorderFiles::scanIgnoresCaseAndRefusesStrangers()
{
    QTemporaryDir data;
    RecordStore store;
    store.setDataFolder(data.path() + QLatin1Char('/'));
    DevicePlace place;
    QCOMPARE(store.prepare(place, QStringLiteral("D")), RecordStore::Prepared::Ok);
    const QString folder = store.recordsFolder();
    Fixture fx;
    const ComtradeFiles files = buildComtrade(fx.record(), ComtradeFormat());
    // Lower-case names, as another system may have copied them.
    writeText(folder + "a.cfg", files.cfg);
    writeText(folder + "a.dat", files.dat);
    writeText(folder + "a.inf", files.inf);
    // No data file.
    writeText(folder + "b.CFG", files.cfg);
    // Truncated before its last lines.
    writeText(folder + "c.CFG", files.cfg.left(files.cfg.indexOf("03/05/15")));
    writeText(folder + "c.DAT", files.dat);
    // Hostile: huge counts, a name with "..", garbage time.
    writeText(folder + "d.CFG", "..\\..\\x,../../y\r\n999999999,999999999A,0D\r\n50\r\n1\r\n1,1\r\n99/99/99,xx\r\nASCII\r\n");
    writeText(folder + "d.DAT", "");
    // Larger than any configuration file.
    writeText(folder + "e.CFG", QByteArray(5 * 1024 * 1024, 'x') + "\r\n03/05/15,12:45:01.045000\r\nASCII\r\n");
    writeText(folder + "e.DAT", "");
    // Of the five sets only a, with lower-case names, is listed. The missing data file, the
    // truncated configuration, the hostile fields and the oversized file are skipped without
    // failing the scan.
    const QList<RecordRow> rows = store.scan(place, QStringLiteral("D"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].fileName, QStringLiteral("a.cfg"));
    QCOMPARE(rows[0].reason, QStringLiteral("МТЗ-1"));
    // A record written again over a lower-case set keeps one set of files.
    QVERIFY(store.writeFile(QStringLiteral("A.DAT"), files.dat));
    QVERIFY(QFile::exists(folder + "a.dat"));
    QVERIFY(!QFile::exists(folder + "A.DAT"));
}

void TestRecorderFiles::pathsStayInside()
{
    QTemporaryDir data;
    RecordStore store;
    store.setDataFolder(data.path() + QLatin1Char('/'));
    QCOMPARE(store.prepare(DevicePlace(), QStringLiteral("D")), RecordStore::Prepared::Ok);
    // pathOf gives an empty path for names that leave the records folder or are empty, and
    // writeFile refuses such names.
    QVERIFY(!store.pathOf(QStringLiteral("x.CFG")).isEmpty());
    QVERIFY(store.pathOf(QStringLiteral("../x.CFG")).isEmpty());
    QVERIFY(store.pathOf(QStringLiteral("..")).isEmpty());
    QVERIFY(store.pathOf(QString()).isEmpty());
    QVERIFY(!store.writeFile(QStringLiteral("../../evil.DAT"), "x"));
    // A device name that tries to climb out is sanitised into one folder.
    RecordStore climbing;
    climbing.setDataFolder(store.dataFolder());
    DevicePlace place;
    place.object = QStringLiteral("..");
    place.substation = QStringLiteral("../../etc");
    QCOMPARE(climbing.prepare(place, QStringLiteral("../D")), RecordStore::Prepared::Ok);
    // Even with climbing names, the records folder must stay under the projects folder of the data
    // folder.
    QVERIFY(isInsideFolder(climbing.recordsFolder(), data.path() + QStringLiteral("/Проекты")));
}

QTEST_GUILESS_MAIN(TestRecorderFiles)
#include "test_files.moc"
