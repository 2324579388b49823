// The signal recorder: downloading a record of 10,000 samples from vdevice
// paced at 115200 baud with a 5 ms turnaround, beside the line time of the
// same bytes (10 bits a byte, one turnaround a request); and writing the
// COMTRADE files of such a record beside a plain write of the same bytes.
#include "support/countingport.h"
#include "support/qtbenchmain.h"
#include "devicerig.h"

#include "common/atomicfile.h"
#include "recorder/comtrade.h"
#include "recorder/recordstore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const int kBaud = 115200;
const int kTurnaroundMs = 5;
const int kSamples = 10000;

// The demo profile with one record of kSamples samples.
bool longRecordProfile(const QString &folder)
{
    const QDir demo(VDevice::demoProfile());
    for (const QString &f : demo.entryList(QDir::Files))
        if (!QFile::copy(demo.filePath(f), folder + '/' + f))
            return false;
    QFile file(folder + "/device.xml");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    // Drops every self-closing record element together with the whitespace after it, so that only
    // the record inserted below remains.
    xml.remove(QRegularExpression(QStringLiteral("<record [^>]*/>\\s*")));
    // If device.xml has no closing records tag, nothing is inserted and the profile has no
    // records; the list check in DownloadLongRecord then skips the run.
    xml.replace(QStringLiteral("</records>"),
                QStringLiteral("<record time=\"2026-12-11 14:02:33.907\" reason=\"Пуск\" samples=\"%1\" rate=\"2000\" "
                               "faultPhase=\"2\"/></records>")
                    .arg(kSamples));
    // Reopens the file with Truncate so the new text replaces the old text rather than being
    // appended to it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml.toUtf8()) > 0;
}

void DownloadLongRecord(benchmark::State &state)
{
    // profile is the folder vdevice serves the device from, and data receives the files the
    // recorder downloads.
    QTemporaryDir profile, data;
    VDevice device;
    if (!longRecordProfile(profile.path()) ||
        !device.start("usb", pacedLine(kBaud, kTurnaroundMs),
                      profile.path())) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    DeviceRig rig(device);
    rig.connection.settings.usbBitRate = QString::number(kBaud);
    CountingPort *port = countBytes(rig);
    SignalRecorder &recorder = rig.session->recorder;
    recorder.store().setDataFolder(data.path() + '/');
    rig.dialogs.answers = {DialogResult::Yes};
    // The list is fetched once, outside the timed loop, so that each iteration times only the
    // download of record 0.
    rig.run([&] { recorder.RefreshRecordList(); });
    if (recorder.list().count() != 1) {
        state.SkipWithError("the list did not come");
        return;
    }
    double measuredMs = 0;
    for (auto _ : state) {
        port->bytes = 0;
        port->writes = 0;
        rig.dialogs.answers = {DialogResult::Yes, DialogResult::Yes}; // the second: read again
        QElapsedTimer timer;
        timer.start();
        rig.run([&] { recorder.DownloadRecords(0); }, 600000);
        measuredMs = double(timer.nsecsElapsed()) / 1e6;
        if (!recorder.outcome().done) {
            state.SkipWithError("the download did not complete");
            return;
        }
    }
    // Iterations(1) gives exactly one iteration, so the last measuredMs is the only one.
    lineCounters(state, *port, measuredMs, kBaud, kTurnaroundMs);
}

// A record as the demo device gives it: seven analog channels and two words.
struct Record
{
    TOscCfg cfg;
    RecordData data;
    Record()
    {
        // 11 channels: the 7 analog channels appended below plus the 4 of the type list.
        cfg.channelsQTY = 11;
        cfg.lineFreq = 50;
        cfg.smplFreq = 2000;
        cfg.smplQTY = kSamples;
        cfg.discBitmask = cfg.protectBitmask = 3;
        for (int i = 0; i < 7; ++i)
            cfg.channels.append({AnalogChannel, QStringLiteral("I%1").arg(i), "A", "0.01", "0", "0", "-32768", "32767"});
        // One channel for each listed type, with no unit and no range.
        for (int type : {2, 2, 3, 3})
            cfg.channels.append({type, QStringLiteral("D%1").arg(type), {}, "0", "0", "0", {}, {}});
        data.reset(cfg);
        QByteArray samples;
        // Nine 16-bit words per sample, low byte first: 10,000 × 9 × 2 = 180,000 bytes. For
        // example, n = 0 and k = 1 gives 1001 − 32768 = −31767.
        for (int n = 0; n < kSamples; ++n)
            for (int k = 0; k < 9; ++k) {
                const int v = (n * 37 + k * 1001) % 65536 - 32768;
                samples.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF));
            }
        // The whole record is appended as a single block.
        data.appendBlock(samples);
    }
};

// Building and writing the three files; the plain write of the same bytes beside it.
void WriteComtrade(benchmark::State &state)
{
    const Record record;
    ComtradeFormat format;
    // Any first argument other than 1991 selects the 2013 revision; any nonzero second argument
    // selects binary.
    format.revision = state.range(0) == 1991 ? ComtradeFormat::Rev1991 : ComtradeFormat::Rev2013;
    format.binary = state.range(1) != 0;
    QTemporaryDir dir;
    RecordStore store;
    store.setFixedFolder(dir.path());
    store.prepare(DevicePlace(), QStringLiteral("D"));
    qint64 bytes = 0;
    for (auto _ : state) {
        // The files are built inside the loop, so the timing covers building as well as writing;
        // PlainWrite builds them once, outside its loop, for comparison.
        const ComtradeFiles files = buildComtrade({record.cfg, record.data, "D", "Ввод", "МТЗ", true}, format);
        store.writeFile("r.DAT", files.dat);
        store.writeFile("r.CFG", files.cfg);
        store.writeFile("r.INF", files.inf);
        // Taken from the last iteration; every iteration builds the same record in the same
        // format, so the size does not change.
        bytes = files.dat.size() + files.cfg.size() + files.inf.size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void PlainWrite(benchmark::State &state)
{
    const Record record;
    ComtradeFormat format;
    format.revision = state.range(0) == 1991 ? ComtradeFormat::Rev1991 : ComtradeFormat::Rev2013;
    format.binary = state.range(1) != 0;
    // Built once, so only the three writes are timed.
    const ComtradeFiles files = buildComtrade({record.cfg, record.data, "D", "Ввод", "МТЗ", true}, format);
    QTemporaryDir dir;
    for (auto _ : state) {
        atomicfile::write(dir.filePath("r.DAT"), files.dat);
        atomicfile::write(dir.filePath("r.CFG"), files.cfg);
        atomicfile::write(dir.filePath("r.INF"), files.inf);
    }
    state.SetBytesProcessed(state.iterations() * (files.dat.size() + files.cfg.size() + files.inf.size()));
}

BENCHMARK(DownloadLongRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same three (revision, binary) pairs are used for PlainWrite, so each pair can be compared
// across the two benchmarks.
BENCHMARK(WriteComtrade)->Args({1991, 0})->Args({2013, 1})->Args({2013, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Args({1991, 0})->Args({2013, 1})->Args({2013, 0})->Unit(benchmark::kMillisecond);

} // namespace

VLM_QT_BENCHMARK_MAIN()
