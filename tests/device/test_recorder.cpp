// The signal recorder against vdevice over both links: the list, start,
// delete all, downloads of 100, 101 and several thousand samples, records
// that end early, bad blocks, a line that goes silent and a busy device. The
// files are read back by the tests' own COMTRADE reader and compared with
// what the device serves, read over a connection of the tests' own.
#include "comtradereader.h"
#include "devicerig.h"
#include "vdeviceclient.h"

#include "common/codec.h"
#include "recorder/recordtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A record as the device serves it over the text protocol, decoded here.
struct Served
{
    QStringList names;      // analog, then the recorded bits' channels
    QList<double> factors;  // of the analog channels
    // Channel counts, sampling rate and sample count as stated in the record description. The
    // digital count is the number of mask bits taken.
    int analog = 0, digital = 0, rate = 0, samples = 0;
    QList<QList<qint64>> values; // per sample: analog counts, then bits
};

// The leading space keeps a name from matching the tail of a longer attribute name. For `
// smplQTY="100"` it returns "100". A missing attribute gives an empty array, which converts to 0.
QByteArray attribute(const QByteArray &reply, const char *name)
{
    const QByteArray key = QByteArray(" ") + name + "=\"";
    const qsizetype at = reply.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    return reply.mid(from, reply.indexOf('"', from) - from);
}

// Builds the expected record straight from the device: the description, then each channel's
// information, then the samples in blocks. Type 1 channels are analog. Types 2 and 3 mark the
// presence of the first and second 16-bit bit word.
Served served(VDeviceClient &raw, quint32 sec, int ms)
{
    Served s;
    const QByteArray cfg = raw.command(QStringLiteral("GETRECCFG %1 %2").arg(sec).arg(ms).toLatin1(), 10000);
    const int channels = attribute(cfg, "channelsQTY").toInt();
    s.rate = attribute(cfg, "smplFreq").toInt();
    s.samples = attribute(cfg, "smplQTY").toInt();
    // Index 0 holds the mask for type 2 channels and index 1 the mask for type 3, matching
    // words[type - 2].
    const quint32 masks[2] = {attribute(cfg, "discBitmask").toUInt(), attribute(cfg, "protectBitmask").toUInt()};
    QStringList digitalNames[2];
    bool words[2] = {false, false};
    for (int c = 0; c < channels; ++c) {
        const QByteArray ch = raw.command(QStringLiteral("GETCHANNELINFO %1").arg(c).toLatin1(), 10000);
        const int type = attribute(ch, "Type").toInt();
        if (type < 1 || type > 3)
            return s; // out of step with the device: the comparison fails on the counts
        const QString name = cp1251::decode(attribute(ch, "Desc"));
        if (type == 1) {
            ++s.analog;
            s.names.append(name);
            s.factors.append(attribute(ch, "Mull").toDouble());
        } else {
            words[type - 2] = true;
            digitalNames[type - 2].append(name);
        }
    }
    // Each set mask bit of a present word adds one digital channel. Names are taken in bit order
    // from that word's own list, and value() gives an empty name if there are fewer names than
    // bits.
    for (int w = 0; w < 2; ++w)
        for (int bit = 0, k = 0; bit < 16; ++bit)
            if (words[w] && (masks[w] >> bit & 1)) {
                s.names.append(digitalNames[w].value(k++));
                ++s.digital;
            }
    // Bytes per sample: 2 per analog channel and 2 per present word. Eight analog channels with
    // one word take 18 bytes.
    const int size = 2 * s.analog + (words[0] ? 2 : 0) + (words[1] ? 2 : 0);
    // Samples are asked 50 at a time: 101 samples come as blocks of 50, 50 and 1.
    for (int first = 0; first < s.samples; first += 50) {
        const int count = qMin(50, s.samples - first);
        raw.send(QStringLiteral("GETSMPLS %1 %2\n").arg(first).arg(count).toLatin1());
        // Three bytes beyond the samples are read with each block but not parsed.
        const QByteArray block = raw.readBytes(count * size + 3, 10000);
        for (int n = 0; n < count; ++n) {
            QList<qint64> v;
            // Reads two bytes at `at` as a little-endian 16-bit word.
            const auto le = [&](int at) { return quint16(uchar(block[at]) | uchar(block[at + 1]) << 8); };
            int p = n * size;
            for (int a = 0; a < s.analog; ++a, p += 2)
                v.append(qint16(le(p)));
            for (int w = 0; w < 2; ++w) {
                if (!words[w])
                    continue;
                for (int bit = 0; bit < 16; ++bit)
                    if (masks[w] >> bit & 1)
                        v.append(le(p) >> bit & 1);
                p += 2;
            }
            s.values.append(v);
        }
    }
    return s;
}

// The expected sample count is passed in separately, because a record cut short holds fewer
// samples than the device serves.
void compareWithDevice(const ComtradeRecording &r, const Served &s, int samples)
{
    QCOMPARE(r.analogCount, s.analog);
    QCOMPARE(r.digitalCount, s.digital);
    QCOMPARE(r.rate, double(s.rate));
    QCOMPARE(int(r.samples.size()), samples);
    for (int a = 0; a < s.analog; ++a) {
        QCOMPARE(r.analog[a].name, s.names[a]);
        QCOMPARE(r.analog[a].a, s.factors[a]);
    }
    for (int d = 0; d < s.digital; ++d)
        QCOMPARE(r.digital[d].name, s.names[s.analog + d]);
    for (int n = 0; n < samples; ++n) {
        QCOMPARE(r.samples[n].number, n + 1);
        // Samples are numbered from 1. Times, scaled by timeMult, are compared in microseconds
        // with integer division: at 1000 Hz sample n = 3 is at 3000.
        QCOMPARE(qint64(r.samples[n].timestamp * r.timeMult), qint64(n) * 1000000 / s.rate);
        for (int a = 0; a < s.analog; ++a) {
            QCOMPARE(r.samples[n].analog[a], s.values[n][a]);
            // The scaled value is the factor times the raw count, with no offset.
            QCOMPARE(r.value(n, a), s.factors[a] * double(s.values[n][a]));
        }
        for (int d = 0; d < s.digital; ++d)
            QCOMPARE(qint64(r.samples[n].digital[d]), s.values[n][s.analog + d]);
    }
}

struct RecorderRig
{
    VDevice device;
    QTemporaryDir data;
    std::unique_ptr<DeviceRig> rig;

    bool start(const QString &link, const QStringList &extra = {})
    {
        if (!device.start(link, extra))
            return false;
        rig = std::make_unique<DeviceRig>(device, link == QLatin1String("modbus"));
        // The store is given the folder with a trailing separator.
        recorder().store().setDataFolder(data.path() + QLatin1Char('/'));
        recorder().busyDelayMs = 50;
        return true;
    }
    SignalRecorder &recorder() { return rig->session->recorder; }
    const RecordList &list() { return recorder().list(); }
    bool refresh()
    {
        rig->dialogs.answers = {DialogResult::Yes};
        return rig->run([&] { recorder().RefreshRecordList(); });
    }
    bool download(int row, bool all)
    {
        // YesAll takes every record in one go, while Yes takes only the chosen one. The 120-second
        // wait leaves room for the 5000-sample record.
        rig->dialogs.answers = {all ? DialogResult::YesAll : DialogResult::Yes};
        return rig->run([&] { recorder().DownloadRecords(row); }, 120000);
    }
    QString message() const { return rig->dialogs.lastText(); }
    int count(const QString &line) const
    {
        // Counts whole log lines, unlike the substring counts used for Modbus frames in
        // startAndDeleteAll.
        return int(device.log().split(QLatin1Char('\n')).count(line));
    }
};

QString recordsFolder(const RecorderRig &r)
{
    return r.rig->session->recorder.store().recordsFolder();
}

} // namespace

class TestDeviceRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void links_data();
    void listAndDownloadAll_data() { links_data(); }
    void listAndDownloadAll();
    void startAndDeleteAll_data() { links_data(); }
    void startAndDeleteAll();
    void recordEndingInError_data() { links_data(); }
    void recordEndingInError();
    void badBlockIsAskedAgain();
    void cutOffKeepsPartialRecord();
    void busyDevice();
    void errorReplies();
    void format2013FromTheDevice();
};

void TestDeviceRecorder::links_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestDeviceRecorder::listAndDownloadAll()
{
    QFETCH(QString, link);
    RecorderRig r;
    QVERIFY(r.start(link));
    QVERIFY(r.refresh());
    QCOMPARE(r.message(), QStringLiteral("Список сигналов оновлен"));
    QCOMPARE(r.list().count(), 3);
    QCOMPARE(r.list().row(0).timeText, QStringLiteral("09.12.2026  10:15:42.125"));
    QCOMPARE(r.list().row(1).reason, QStringLiteral("ЗЗ"));
    QCOMPARE(r.list().row(2).status, recordstatus::fresh());

    QVERIFY(r.download(0, true));
    QCOMPARE(r.message(), QStringLiteral("Все осциллограммы считаны и сохранены"));
    QVERIFY(!r.rig->lost);
    QCOMPARE(r.recorder().outcome().stored.size(), 3);
    VDeviceClient raw;
    QVERIFY(raw.start());
    // Expected sample counts of the three records, in list order.
    const int sizes[] = {100, 101, 5000};
    for (int i = 0; i < 3; ++i) {
        const RecordRow &row = r.list().row(i);
        QCOMPARE(row.status, recordstatus::read());
        // The stored file is named from the record's time, plus ".CFG".
        QCOMPARE(row.fileName, recordtime::baseName(row.sec, row.ms) + QStringLiteral(".CFG"));
        const QString base = recordsFolder(r) + recordtime::baseName(row.sec, row.ms);
        ComtradeRecording rec;
        QString error;
        QVERIFY2(readComtrade(base + ".CFG", base + ".DAT", &rec, &error), qPrintable(error));
        // Without another setting the files are written in the 1991 ASCII form.
        QCOMPARE(rec.format, QStringLiteral("ASCII"));
        QCOMPARE(rec.revision, 1991);
        compareWithDevice(rec, served(raw, row.sec, row.ms), sizes[i]);
    }
    // Text: blocks of at most about 300 bytes; the 101st sample comes alone.
    if (link == QLatin1String("usb")) {
        // Blocks here are 17 samples long. For the 101-sample record, five blocks reach sample 85
        // and 16 remain. No request ever asks for a whole record at once.
        QVERIFY(r.device.log().contains(QStringLiteral("GETSMPLS 85 16")));
        QCOMPARE(r.count(QStringLiteral("GETSMPLS 0 100")), 0);
    }

    // Refreshed again: the stored records are recognised and listed as read.
    QVERIFY(r.refresh());
    QCOMPARE(r.list().count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(r.list().row(i).status, recordstatus::read());
}

void TestDeviceRecorder::startAndDeleteAll()
{
    QFETCH(QString, link);
    RecorderRig r;
    QVERIFY(r.start(link));
    // Write commands need the password, and StartRecorder would otherwise be refused.
    r.rig->session->identification.DevicePassword = QStringLiteral("1234");
    r.rig->dialogs.answers = {DialogResult::Yes};
    QVERIFY(r.rig->run([&] { r.recorder().StartRecorder(); }));
    QCOMPARE(r.message(), QStringLiteral("Регистрацию сигналов запущено"));
    QVERIFY(r.refresh());
    // Starting the recorder adds a fourth record to the list.
    QCOMPARE(r.list().count(), 4);

    r.rig->dialogs.answers = {DialogResult::Yes};
    QVERIFY(r.rig->run([&] { r.recorder().DeleteAllRecords(); }));
    QCOMPARE(r.message(), QStringLiteral("Сигналы удалены"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.list().row(i).status, recordstatus::deleted());
    if (link == QLatin1String("usb")) {
        QCOMPARE(r.count(QStringLiteral("REGSTART")), 1);
        QCOMPARE(r.count(QStringLiteral("REGCLEARALL")), 1);
    } else {
        const QString log = r.device.log();
        // Over Modbus both commands are single-register writes, counted as substrings with the
        // surrounding spaces.
        QCOMPARE(log.count(QStringLiteral(" 06 FF 88 00 01 ")), 1);
        QCOMPARE(log.count(QStringLiteral(" 06 FF 89 00 01 ")), 1);
    }
    QVERIFY(r.refresh());
    QCOMPARE(r.message(), QStringLiteral("Список сигналов пуст"));
}

void TestDeviceRecorder::recordEndingInError()
{
    QFETCH(QString, link);
    RecorderRig r;
    QVERIFY(r.start(link, {"--record-error", "2"}));
    QVERIFY(r.refresh());
    QVERIFY(r.download(0, true));
    QCOMPARE(r.message(), QStringLiteral("Текущая осциллограмма считана с ошибкой но сохранена"));
    QCOMPARE(r.list().row(0).status, recordstatus::read());
    QCOMPARE(r.list().row(1).status, recordstatus::partial());
    QCOMPARE(r.list().row(2).status, recordstatus::fresh());
    const RecordRow &row = r.list().row(1);
    const QString base = recordsFolder(r) + recordtime::baseName(row.sec, row.ms);
    ComtradeRecording rec;
    QString error;
    QVERIFY2(readComtrade(base + ".CFG", base + ".DAT", &rec, &error), qPrintable(error));
    // The record that ends in error keeps some samples, but fewer than the full 101.
    QVERIFY(rec.samples.size() > 0 && rec.samples.size() < 101);
    QFile inf(base + ".INF");
    QVERIFY(inf.open(QIODevice::ReadOnly));
    // The .INF file marks the record as partial and tells how much was received.
    QVERIFY(inf.readAll().contains("Record_Status=Partial,received "));
    // Listed again from disk and device: still marked partial.
    QVERIFY(r.refresh());
    QCOMPARE(r.list().row(1).status, recordstatus::partial());
}

void TestDeviceRecorder::badBlockIsAskedAgain()
{
    RecorderRig r;
    // Requests: the list takes three (identification, information, list);
    // the download's identification and information, the description and its
    // eleven channels take 4 to 17; the blocks of the first record follow.
    QVERIFY(r.start(QStringLiteral("usb"), {"--bad-crc", "20"}));
    QVERIFY(r.refresh());
    QVERIFY(r.download(0, false));
    QCOMPARE(r.message(), QStringLiteral("Текущая осциллограмма считана и сохранена"));
    // The block at 34 appears twice: once with the bad CRC and once asked again.
    QCOMPARE(r.count(QStringLiteral("GETSMPLS 34 17")), 2);
    const RecordRow &row = r.list().row(0);
    const QString base = recordsFolder(r) + recordtime::baseName(row.sec, row.ms);
    ComtradeRecording rec;
    QString error;
    QVERIFY2(readComtrade(base + ".CFG", base + ".DAT", &rec, &error), qPrintable(error));
    VDeviceClient raw;
    QVERIFY(raw.start());
    // Despite the bad block, all 100 samples match what the device serves.
    compareWithDevice(rec, served(raw, row.sec, row.ms), 100);
}

void TestDeviceRecorder::cutOffKeepsPartialRecord()
{
    RecorderRig r;
    QVERIFY(r.start(QStringLiteral("usb"), {"--silent-after", "60"}));
    QVERIFY(r.refresh());
    // Row 2 is the 5000-sample record, long enough to still be downloading when the device goes
    // silent.
    QVERIFY(r.download(2, false));
    // At least one dialog along the way reports that the device does not respond.
    QVERIFY(std::any_of(r.rig->dialogs.shown.begin(), r.rig->dialogs.shown.end(), [](const DialogRequest &d) {
        return d.text.startsWith(QStringLiteral("Устройство не отвечает"));
    }));
    QCOMPARE(r.message(), QStringLiteral("Текущая осциллограмма считана с ошибкой но сохранена"));
    QCOMPARE(r.list().row(2).status, recordstatus::partial());
    const RecordRow &row = r.list().row(2);
    const QString base = recordsFolder(r) + recordtime::baseName(row.sec, row.ms);
    ComtradeRecording rec;
    QString error;
    QVERIFY2(readComtrade(base + ".CFG", base + ".DAT", &rec, &error), qPrintable(error));
    QVERIFY(rec.samples.size() > 0 && rec.samples.size() < 5000);
    // Only whole 17-sample blocks are stored, so the partial record is a multiple of 17 samples
    // long.
    QCOMPARE(rec.samples.size() % 17, 0);
    QFile inf(base + ".INF");
    QVERIFY(inf.open(QIODevice::ReadOnly));
    QVERIFY(inf.readAll().contains("Record_Status=Partial"));
}

void TestDeviceRecorder::busyDevice()
{
    {
        RecorderRig r; // busy for a while: asked again until it answers
        QVERIFY(r.start(QStringLiteral("usb"), {"--busy", "3"}));
        QVERIFY(r.refresh());
        QCOMPARE(r.message(), QStringLiteral("Список сигналов оновлен"));
        // Three busy answers, then the list: four requests in all.
        QCOMPARE(r.count(QStringLiteral("GETRECLIST")), 4);
    }
    {
        RecorderRig r; // never ready: the asking stops
        QVERIFY(r.start(QStringLiteral("usb"), {"--busy", "1000"}));
        QVERIFY(r.refresh());
        QCOMPARE(r.message(), QStringLiteral("Подождите, идет запись осциллограммы"));
        // A device that stays busy is asked 11 times, and then the user is told that a record is
        // being written.
        QCOMPARE(r.count(QStringLiteral("GETRECLIST")), 11);
    }
}

void TestDeviceRecorder::errorReplies()
{
    {
        // By the count in badBlockIsAskedAgain, request 3 is the list itself.
        RecorderRig r; // the list: request 3
        QVERIFY(r.start(QStringLiteral("usb"), {"--error-reply", "3"}));
        QVERIFY(r.refresh());
        QCOMPARE(r.message(), QStringLiteral("Ошибка считывания списка осциллограмм"));
    }
    {
        // Requests 4 and 5 are the download's identification and information, so request 6 is the
        // first record's description.
        RecorderRig r; // the description of the first record: request 6
        QVERIFY(r.start(QStringLiteral("usb"), {"--error-reply", "6"}));
        QVERIFY(r.refresh());
        QVERIFY(r.download(0, true));
        QCOMPARE(r.message(), QStringLiteral("Ошибка считывания конфигурации осциллограммы"));
        // A failed description leaves the record fresh and writes no file at all.
        QCOMPARE(r.list().row(0).status, recordstatus::fresh());
        QVERIFY(QDir(recordsFolder(r)).entryList(QDir::Files).isEmpty());
    }
}

void TestDeviceRecorder::format2013FromTheDevice()
{
    RecorderRig r;
    QVERIFY(r.start(QStringLiteral("usb")));
    // Chosen before the download, the 2013 revision writes binary data.
    r.recorder().format.revision = ComtradeFormat::Rev2013;
    QVERIFY(r.refresh());
    QVERIFY(r.download(1, false));
    const RecordRow &row = r.list().row(1);
    const QString base = recordsFolder(r) + recordtime::baseName(row.sec, row.ms);
    ComtradeRecording rec;
    QString error;
    QVERIFY2(readComtrade(base + ".CFG", base + ".DAT", &rec, &error), qPrintable(error));
    QCOMPARE(rec.revision, 2013);
    QCOMPARE(rec.format, QStringLiteral("BINARY"));
    QCOMPARE(rec.trigger, QStringLiteral("10.12.2026 03:27:05.480000"));
    VDeviceClient raw;
    QVERIFY(raw.start());
    compareWithDevice(rec, served(raw, row.sec, row.ms), 101);
    // Recognised on disk like the other form (stored rows come first).
    const QString time = row.timeText;
    QVERIFY(r.refresh());
    QCOMPARE(r.list().row(r.list().find(time)).status, recordstatus::read());
}

QTEST_GUILESS_MAIN(TestDeviceRecorder)
#include "test_recorder.moc"
