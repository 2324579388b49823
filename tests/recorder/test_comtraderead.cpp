// Reading COMTRADE records of other recorders (1999 and 2013 files, every data
// kind, several rates, timestamps only), refusing hostile files, and the
// one-cycle fundamental the record view shows at its cursor.
#include "recorder/comtraderecord.h"
#include "recorder/fundamental.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <cmath>
#include <numbers>

namespace {

QString writeRecord(const QTemporaryDir &dir, const QByteArray &cfg, const QByteArray &dat)
{
    // Writes r.CFG and r.DAT into the temporary folder and returns the CFG path. A file that
    // cannot be opened is skipped silently, leaving the reader to report it.
    const QString base = dir.filePath(QStringLiteral("r"));
    for (const auto &[ext, bytes] : {std::pair{".CFG", cfg}, {".DAT", dat}}) {
        QFile f(base + QLatin1String(ext));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    return base + QStringLiteral(".CFG");
}

// Gives the little-endian two's-complement bytes of value, e.g. le(-200, 2) gives 0x38 0xFF; used
// to build binary data samples.
QByteArray le(qint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
    return out;
}

// Writes the raw IEEE 754 bits of value in little-endian order, as FLOAT32 data stores them.
QByteArray float32(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return le(bits, 4);
}

// Microseconds since the epoch for a UTC time, the unit that ComtradeRecord::startUs is compared
// in.
qint64 microsOf(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
}

// x[i] = dc + A·cos(2π(i - last)/spc + φ) + h3·A·cos(3·2π(i - last)/spc + 0.7), three cycles.
QList<double> signal(double spc, double amplitude, double phaseDeg, double dc, double h3)
{
    // Three cycles rounded up, e.g. 51 samples for 1000/60 samples per cycle.
    const int n = int(std::ceil(3 * spc));
    QList<double> x(n);
    for (int i = 0; i < n; ++i) {
        // The angle is zero at the last sample, so phaseDeg is the fundamental's phase at the
        // window's end, which is what fundamentalOfSignals compares p.angle against.
        const double k = 2 * std::numbers::pi * (i - (n - 1)) / spc;
        x[i] = dc + amplitude * std::cos(k + phaseDeg * std::numbers::pi / 180) +
               h3 * amplitude * std::cos(3 * k + 0.7);
    }
    return x;
}

} // namespace

class TestComtradeRead : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foreign1999();
    void dataKinds_data();
    void dataKinds();
    void hostileFiles_data();
    void hostileFiles();
    void namesWithPathParts();
    void fundamentalOfSignals_data();
    void fundamentalOfSignals();
    void fundamentalNeedsAWholeCycle();
};

// Ratios to primary and secondary, two sampling rates, a missing value.
void TestComtradeRead::foreign1999()
{
    QTemporaryDir dir;
    // A 1999 file from another recorder: dates are day first, the data kind is lower case, one
    // analog value is empty and a blank row sits among the data rows.
    const QString cfg = writeRecord(dir,
                                    "Substation A,Relay 7,1999\r\n"
                                    "3,2A,1D\r\n"
                                    "1,IA,A,Line,A,0.1,0,0,-32767,32767,600,5,P\r\n"
                                    "2,VA,A,Line,kV,0.01,0.5,0,-32767,32767,110,0.1,S\r\n"
                                    "1,Trip,,,1\r\n"
                                    "60\r\n"
                                    "2\r\n"
                                    "1000,3\r\n"
                                    "500,5\r\n"
                                    "12/11/2026,14:02:33.907000\r\n"
                                    "12/11/2026,14:02:33.910500\r\n"
                                    "ascii\r\n"
                                    "1.0\r\n",
                                    "1,0,10,100,0\n"
                                    "2,1000,,200,1\n"
                                    "3,2000,-10,-100,1\n"
                                    "\n"
                                    "4,4000,20,0,0\n"
                                    "5,6000,0,0,0");
    ComtradeRecord r;
    QString error;
    QVERIFY2(readComtradeRecord(cfg, &r, &error), qPrintable(error));
    QCOMPARE(r.revision, 1999);
    QCOMPARE(r.station, QStringLiteral("Substation A"));
    QCOMPARE(r.analog[0].phase, QStringLiteral("A"));
    QCOMPARE(r.digital[0].name, QStringLiteral("Trip"));
    QCOMPARE(r.digital[0].normal, 1);
    // 12/11/2026 reads as 12 November in the 1999 day-first order.
    QCOMPARE(r.startUs, microsOf(2026, 11, 12, 14, 2, 33) + 907'000);
    // The trigger comes 33.9105 − 33.907 s = 3500 µs after the first sample, so sample 0 lies −3.5
    // ms from it.
    QCOMPARE(r.triggerOffsetUs(), 3'500);
    QCOMPARE(r.time, (QList<double>{0, 1000, 2000, 4000, 6000}));
    QCOMPARE(r.msFromTrigger(0), -3.5);
    // Indices 0 to 2 (samples 1 to 3) use the first rate of 1000 Hz, and index 3 onward uses 500
    // Hz.
    QCOMPARE(r.rateAt(2), 1000.0);
    QCOMPARE(r.rateAt(3), 500.0);
    // 3999 µs falls before the sample at 4000, so the sample at 2000 (index 2) is chosen; times
    // before the start clamp to sample 0.
    QCOMPARE(r.sampleAt(3999), 2);
    QCOMPARE(r.sampleAt(-5), 0);
    // The empty field in the second data row is kept as NaN, not zero.
    QVERIFY(std::isnan(r.analog[0].raw[1]));
    QCOMPARE(r.digital[0].states, QByteArray::fromHex("0001010000"));
    QVERIFY(r.hasRatios());
    // IA is stored in primary units (P): 10 · 0.1 = 1 A primary and 1 · 5 / 600 secondary. VA is
    // secondary (S): 100 · 0.01 + 0.5 = 1.5, and 1.5 · 110 / 0.1 primary.
    QCOMPARE(r.analog[0].value(0, true), 1.0);
    QCOMPARE(r.analog[0].value(0, false), 1.0 * 5 / 600);
    QCOMPARE(r.analog[1].value(0, false), 1.5);
    QCOMPARE(r.analog[1].value(0, true), 1.5 * 110 / 0.1);
}

// The same two analog values and one bit in every data kind, timed by the
// timestamps only (no rate) with a multiplier of 2.
void TestComtradeRead::dataKinds_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("dat");
    // Three samples that include the extreme 16-bit values ±32767, so each data kind must keep
    // sign and range.
    const qint64 values[3][2] = {{100, -200}, {-32767, 32767}, {5, 0}};
    const qint64 stamps[3] = {10, 15, 25};
    const int bits[3] = {1, 0, 1};
    QByteArray ascii, binary, binary32, floats;
    for (int s = 0; s < 3; ++s) {
        ascii += QByteArray::number(s + 1) + ',' + QByteArray::number(stamps[s]) + ',' +
                 QByteArray::number(values[s][0]) + ',' + QByteArray::number(values[s][1]) + ',' +
                 QByteArray::number(bits[s]) + "\r\n";
        // A 4-byte sample number and a 4-byte timestamp head every binary sample. The kinds differ
        // only in the width and type of the analog values, while the bit always stays in one
        // 2-byte word.
        const QByteArray head = le(s + 1, 4) + le(stamps[s], 4);
        binary += head + le(values[s][0], 2) + le(values[s][1], 2) + le(bits[s], 2);
        binary32 += head + le(values[s][0], 4) + le(values[s][1], 4) + le(bits[s], 2);
        floats += head + float32(float(values[s][0])) + float32(float(values[s][1])) + le(bits[s], 2);
    }
    QTest::newRow("ascii") << QByteArray("ASCII") << ascii;
    QTest::newRow("binary") << QByteArray("BINARY") << binary;
    QTest::newRow("binary32") << QByteArray("BINARY32") << binary32;
    QTest::newRow("float32") << QByteArray("FLOAT32") << floats;
}

void TestComtradeRead::dataKinds()
{
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, dat);
    QTemporaryDir dir;
    // Zero rate lines with end sample 3 leave the timestamps as the only timing. 01/02/2026 is 1
    // February in day-first order, and the data kind is followed by a time multiplier of 2 and two
    // more lines.
    const QString cfg = writeRecord(dir,
                                    "S,D,2013\r\n3,2A,1D\r\n"
                                    "1,U1,,,V,1,0,0,-32767,32767,1,1,S\r\n"
                                    "2,U2,,,V,2,0,0,-32767,32767,1,1,S\r\n"
                                    "1,B,,,0\r\n"
                                    "50\r\n0\r\n0,3\r\n"
                                    "01/02/2026,00:00:00.000000\r\n01/02/2026,00:00:00.000020\r\n" +
                                        kind + "\r\n2\r\n+3,+3\r\n0,0\r\n",
                                    dat);
    ComtradeRecord r;
    QString error;
    QVERIFY2(readComtradeRecord(cfg, &r, &error), qPrintable(error));
    QCOMPARE(r.startUs, microsOf(2026, 2, 1, 0, 0, 0));
    // Times are the timestamps less the first, times the multiplier: (15 − 10) · 2 = 10 and (25 −
    // 10) · 2 = 30 µs.
    QCOMPARE(r.time, (QList<double>{0, 10, 30}));
    QCOMPARE(r.analog[0].raw, (QList<double>{100, -32767, 5}));
    // U2 has factor 2, so its raw −200 becomes −400.
    QCOMPARE(r.analog[1].value(0, true), -400.0);
    QCOMPARE(r.digital[0].states, QByteArray::fromHex("010001"));
    // With no rate given, the rate comes from the timestamps: 2 intervals over 30 µs give 2·10⁶/30
    // Hz.
    QCOMPARE(r.rateAt(1), 2 * 1e6 / 30);
}

void TestComtradeRead::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<QByteArray>("dat");
    QTest::addColumn<QString>("why");
    // These are the shared rate and time lines: one rate of 1000 Hz ending at sample 2, then the
    // start and trigger times.
    const QByteArray tail = "50\r\n1\r\n1000,2\r\n01/02/2026,00:00:00.000000\r\n01/02/2026,00:00:00.001000\r\n";
    const QByteArray oneAnalog = "S,D,1999\r\n1,1A,0D\r\n1,U,,,V,1,0,0,-32767,32767,1,1,S\r\n" + tail;
    const QByteArray twoAscii = "1,0,5\r\n2,1000,6\r\n";
    // Each row gives a configuration, the data bytes and a fragment the error must contain; most
    // configurations stop right after the part that must be refused.
    QTest::newRow("total disagrees") << QByteArray("S,D,1999\r\n3,1A,1D\r\n") << QByteArray()
                                     << QStringLiteral("строка 2: всего каналов 3");
    // Counts near 10⁹ must be rejected rather than sized into memory.
    QTest::newRow("huge channel counts") << QByteArray("S,D\r\n999999999,999999999A,0D\r\n") << QByteArray()
                                         << QStringLiteral("строка 2: число каналов");
    QTest::newRow("huge sample count")
        << QByteArray("S,D\r\n1,1A,0D\r\n1,U,,,V,1,0,0,0,1\r\n50\r\n1\r\n1000,99999999999\r\n") << QByteArray()
        << QStringLiteral("строка 6: частота дискретизации");
    QByteArray wide = "S,D,1999\r\n200,200A,0D\r\n";
    for (int i = 1; i <= 200; ++i)
        wide += QByteArray::number(i) + ",U,,,V,1,0,0,0,1,1,1,S\r\n";
    // 200 analog channels by a million samples must be refused from the counts alone, though the
    // data file holds just 16 bytes.
    QTest::newRow("values beyond memory")
        << wide + "50\r\n1\r\n1000,1000000\r\n01/02/2026,00:00:00\r\n01/02/2026,00:00:00\r\nBINARY\r\n1\r\n"
        << QByteArray(16, '\0') << QStringLiteral("больше, чем можно показать");
    QByteArray manyDigital = "S,D,1999\r\n4096,0A,4096D\r\n";
    for (int i = 1; i <= 4096; ++i)
        manyDigital += QByteArray::number(i) + ",D,,,0\r\n";
    QTest::newRow("digital states beyond memory")
        << manyDigital + "50\r\n1\r\n1000,200000\r\n01/02/2026,00:00:00\r\n01/02/2026,00:00:00\r\nBINARY\r\n1\r\n"
        << QByteArray(16, '\0') << QStringLiteral("больше, чем можно показать");
    // One analog channel in BINARY takes 4 + 4 + 2 = 10 bytes per sample, so 2 samples need 20
    // bytes, not 15.
    QTest::newRow("binary size disagrees") << oneAnalog + "BINARY\r\n1\r\n" << QByteArray(15, '\0')
                                           << QStringLiteral("15 байт, а 2 отсчётов по 10 байт");
    QTest::newRow("ascii lines disagree") << oneAnalog + "ASCII\r\n1\r\n" << QByteArray("1,0,5\r\n2,1,6\r\n3,2,7\r\n")
                                          << QStringLiteral("3 строк, а отсчётов 2");
    QTest::newRow("ascii line short") << oneAnalog + "ASCII\r\n1\r\n" << QByteArray("1,0,5\r\n2,1000\r\n")
                                      << QStringLiteral("строка 2: ожидается 3 чисел");
    QTest::newRow("ascii not a number") << oneAnalog + "ASCII\r\n1\r\n" << QByteArray("1,0,5\r\n2,1000,x\r\n")
                                        << QStringLiteral("строка 2");
    QTest::newRow("bad date") << QByteArray("S,D\r\n1,1A,0D\r\n1,U,,,V,1,0,0,0,1\r\n50\r\n1\r\n1000,2\r\n"
                                            "13/45/26,00:00:00.000\r\n")
                              << twoAscii << QStringLiteral("строка 7: время первого отсчёта");
    QTest::newRow("unknown data kind") << oneAnalog + "EBCDIC\r\n" << twoAscii << QStringLiteral("EBCDIC");
    QTest::newRow("unknown revision") << QByteArray("S,D,2020\r\n") << QByteArray()
                                      << QStringLiteral("строка 1: неизвестная редакция");
    QTest::newRow("cut short") << QByteArray("S,D,1999\r\n2,1A,1D\r\n1,U,,,V,1,0,0,0,1,1,1,S\r\n") << QByteArray()
                               << QStringLiteral("файл кончается раньше времени");
    QTest::newRow("zero ratio") << QByteArray("S,D,1999\r\n1,1A,0D\r\n1,U,,,V,1,0,0,0,1,0,1,S\r\n") << QByteArray()
                                << QStringLiteral("коэффициенты трансформации");
    // With no rate line the timestamps must rise; 50 after 100 is refused.
    QTest::newRow("timestamps go back")
        << QByteArray("S,D,1999\r\n1,1A,0D\r\n1,U,,,V,1,0,0,0,1,1,1,S\r\n50\r\n0\r\n0,2\r\n"
                      "01/02/2026,00:00:00\r\n01/02/2026,00:00:00\r\nASCII\r\n1\r\n")
        << QByteArray("1,100,5\r\n2,50,6\r\n") << QStringLiteral("отсчёт 2: нет метки времени");
}

void TestComtradeRead::hostileFiles()
{
    QFETCH(QByteArray, cfg);
    QFETCH(QByteArray, dat);
    QFETCH(QString, why);
    QTemporaryDir dir;
    ComtradeRecord r;
    QString error;
    QVERIFY(!readComtradeRecord(writeRecord(dir, cfg, dat), &r, &error));
    // Each refusal must start with the fixed invalid-format prefix and contain the row's fragment.
    QVERIFY2(error.startsWith(QStringLiteral("Неверный формат файла:\n")), qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestComtradeRead::namesWithPathParts()
{
    QTemporaryDir dir;
    const QByteArray cfg = "S,D,1999\r\n1,1A,0D\r\n1,U,,,V,1,0,0,0,1,1,1,S\r\n50\r\n1\r\n1000,1\r\n"
                           "01/02/2026,00:00:00\r\n01/02/2026,00:00:00\r\nASCII\r\n1\r\n";
    writeRecord(dir, cfg, "1,0,5\r\n");
    ComtradeRecord r;
    QString error;
    // readComtradeRecordIn takes a folder and a bare file name. Parent references with either
    // slash, a drive prefix, ".." and an empty name are all refused with the invalid-name prefix.
    QVERIFY2(readComtradeRecordIn(dir.path(), QStringLiteral("r.CFG"), &r, &error), qPrintable(error));
    for (const QString &name : {QStringLiteral("../r.CFG"), QStringLiteral("..\\r.CFG"), QStringLiteral("C:r.CFG"),
                                QStringLiteral(".."), QString()}) {
        QVERIFY(!readComtradeRecordIn(dir.path(), name, &r, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Неверное имя файла")), qPrintable(error));
    }
    // Once the data file is removed, the same valid name fails at opening instead.
    QFile::remove(dir.filePath(QStringLiteral("r.DAT")));
    QVERIFY(!readComtradeRecordIn(dir.path(), QStringLiteral("r.CFG"), &r, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось открыть файл")), qPrintable(error));
}

void TestComtradeRead::fundamentalOfSignals_data()
{
    QTest::addColumn<double>("spc"); // samples per cycle
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("dc");
    QTest::addColumn<double>("h3");
    QTest::addColumn<double>("tolerance"); // of the RMS, relative; of the angle, in degrees × 100
    QTest::newRow("50 Hz at 1000 Hz") << 20.0 << 30.0 << 0.0 << 0.0 << 0.001;
    QTest::newRow("50 Hz at 1200 Hz, -120°") << 24.0 << -120.0 << 0.0 << 0.0 << 0.001;
    QTest::newRow("60 Hz at 4800 Hz, 179°") << 80.0 << 179.0 << 0.0 << 0.0 << 0.001;
    QTest::newRow("60 Hz at 1000 Hz (16.7 per cycle)") << 1000.0 / 60 << 75.0 << 0.0 << 0.0 << 0.001;
    QTest::newRow("DC offset") << 20.0 << -45.0 << 50.0 << 0.0 << 0.01;
    QTest::newRow("third harmonic 30 %") << 20.0 << 10.0 << 0.0 << 0.3 << 0.01;
    QTest::newRow("both at 2400 Hz") << 48.0 << 90.0 << 30.0 << 0.3 << 0.01;
}

void TestComtradeRead::fundamentalOfSignals()
{
    QFETCH(double, spc);
    QFETCH(double, phase);
    QFETCH(double, dc);
    QFETCH(double, h3);
    QFETCH(double, tolerance);
    // A peak of 141.4 gives an RMS of about 100.
    const double amplitude = 141.4;
    const QList<double> x = signal(spc, amplitude, phase, dc, h3);
    const Phasor p = fundamental(x.constData(), x.size(), spc);
    QVERIFY(p.valid);
    const double rms = amplitude / std::numbers::sqrt2;
    // A tolerance of 0.001 allows 0.1 % of the RMS and 0.1° of angle, and 0.01 allows 1 % and 1°
    // for the rows with offset or third harmonic.
    QVERIFY2(std::abs(p.rms - rms) <= tolerance * rms, qPrintable(QString::number(p.rms)));
    QVERIFY2(std::abs(p.angle - phase) <= tolerance * 100, qPrintable(QString::number(p.angle)));
}

void TestComtradeRead::fundamentalNeedsAWholeCycle()
{
    const QList<double> x = signal(20, 1, 0, 0, 0);
    // Exactly one cycle of samples is enough, and one fewer is not.
    QVERIFY(fundamental(x.constData(), 20, 20).valid);
    QVERIFY(!fundamental(x.constData(), 19, 20).valid);
    QList<double> gap = x;
    // A NaN three samples from the end lies inside the last cycle, and the phasor must then be
    // invalid even though earlier cycles are whole.
    gap[gap.size() - 3] = std::numeric_limits<double>::quiet_NaN();
    QVERIFY(!fundamental(gap.constData(), gap.size(), 20).valid);
    QVERIFY(!fundamental(x.constData(), x.size(), 0).valid); // no line frequency
}

QTEST_GUILESS_MAIN(TestComtradeRead)
#include "test_comtraderead.moc"
