// Opening an ".slg" of 65,535 events to a usable model (time, and the peak
// resident memory of the process afterwards), and reading 1,000 events over
// USB from vdevice paced at 115200 baud with a 5 ms turnaround, beside the
// time the same bytes need on the line.
#include "support/countingport.h"
#include "support/qtbenchmain.h"
#include "devicerig.h"

#include "common/container.h"
#include "events/eventfiles.h"
#include "events/eventlist.h"
#include "events/device/eventrecorder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

const int kBaud = 115200;
const int kTurnaroundMs = 5;

// VmHWM of /proc/self/status in MiB (0 where there is none).
double peakResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// The 65,535 events are generated and saved once, outside the loop; each iteration times opening
// the file, filling the model and reading the first rows.
void OpenLargestEventFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.slg"));
    QList<TLogData> events;
    for (int i = 0; i < 65535; ++i) {
        TLogData e;
        // The events lie 40 seconds apart, and msec cycles through 0 to 999.
        e.sec = QString::number(1767225600 + i * 40);
        e.msec = quint16(i % 1000);
        e.act = QStringLiteral("Сраб.");
        e.lvl = QStringLiteral("Авар.");
        e.name = QStringLiteral("МТЗ-1 пуск");
        e.prm1 = QStringLiteral("Ia=8.4 А");
        e.prm2 = QStringLiteral("Iср=1.2 А");
        events.append(e);
    }
    if (!SaveDocumentFile(BuildEventsDocument(events, QStringLiteral("ТЗР-7")), path)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    // The generated list is released before the timed reads, so the loop holds only what the file
    // produces.
    events.clear();
    for (auto _ : state) {
        // A fresh document and model are made in each iteration, so no iteration reuses the data
        // of the previous one.
        EventsDocument document;
        EventList list;
        if (!ReadEventsFile(path, document)) {
            state.SkipWithError("the file did not open");
            return;
        }
        list.replaceEvents(document.events);
        // Usable: the top day's lines can be drawn.
        const QModelIndex top = list.index(0, 0);
        // At most 40 rows of the first top-level entry are read, fewer if it has fewer children.
        for (int row = 0; row < qMin(40, list.rowCount(top)); ++row)
            benchmark::DoNotOptimize(list.index(row, 0, top).data());
    }
    state.counters["file_kib"] = double(QFile(path).size()) / 1024;
    // VmHWM is a high-water mark for the whole process, so this value also covers the generating
    // and saving done before the loop.
    state.counters["peak_rss_mib"] = peakResidentMiB();
}

// A copy of the demo profile whose log holds count events, a minute apart.
bool profileWithEvents(const QString &folder, int count)
{
    const QDir demo(VDevice::demoProfile());
    for (const QString &name : demo.entryList(QDir::Files)) {
        if (!QFile::copy(demo.filePath(name), folder + QLatin1Char('/') + name))
            return false;
    }
    QFile f(folder + QStringLiteral("/device.xml"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Both tags must be present; otherwise the profile is left with its demo log and the function
    // reports false.
    const qsizetype from = text.indexOf(QStringLiteral("<events>")), to = text.indexOf(QStringLiteral("</events>"));
    if (from < 0 || to < 0)
        return false;
    // The length to − from replaces the opening tag and everything up to the closing tag, so the
    // closing tag is kept after the new series.
    text.replace(from, to - from,
                 QStringLiteral(R"(<events><series from="2026-12-01 00:00:00" count="%1" step="60" act="0" lvl="1" )"
                                R"(name="МТЗ-1 пуск;ДВ3" prm1="Ia=8.4 А" prm2="Iср=1.2 А"/>)")
                     .arg(count));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0;
}

void ReadThousandEvents(benchmark::State &state)
{
    QTemporaryDir profile;
    VDevice device;
    if (!profileWithEvents(profile.path(), 1000) ||
        !device.start("usb", pacedLine(kBaud, kTurnaroundMs),
                      profile.path())) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    DeviceRig rig(device);
    rig.connection.settings.usbBitRate = QString::number(kBaud);
    CountingPort *port = countBytes(rig);
    QTemporaryDir work;
    EventRecorder &recorder = rig.session->events;
    EventList &list = recorder.list();
    // The trailing slash is added because the work folder is given with one.
    recorder.WorkFolder = work.path() + QLatin1Char('/');
    double measuredMs = 0;
    for (auto _ : state) {
        port->bytes = 0;
        port->writes = 0;
        QElapsedTimer timer;
        timer.start();
        rig.run([&] { recorder.ReadAllEvents(); }, 120000);
        measuredMs = double(timer.nsecsElapsed()) / 1e6;
        // The run is skipped unless the read finished and the model holds exactly the 1,000 events
        // of the profile.
        if (!recorder.outcome().done || list.eventCount() != 1000) {
            state.SkipWithError("the read did not complete");
            return;
        }
    }
    lineCounters(state, *port, measuredMs, kBaud, kTurnaroundMs);
}

BENCHMARK(OpenLargestEventFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadThousandEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VLM_QT_BENCHMARK_MAIN()
