// Reading all settings of the demo device over USB from vdevice paced at
// 115200 baud with a 5 ms turnaround, beside the time the same bytes need on
// the line: bytes x 10 / baud + one turnaround per request. The deferred
// send of "GETSUBITEMS 50 0 0" (one TimeOut) is reported apart.
#include "../support/countingport.h"
#include "../support/qtbenchmain.h"
#include "devicerig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

const int kBaud = 115200;
const int kTurnaroundMs = 5;

void ReadAllSettings(benchmark::State &state)
{
    VDevice device;
    if (!device.start("usb", {"--pace", QString::number(kBaud), "--turnaround", QString::number(kTurnaroundMs)})) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    DeviceRig rig(device);
    rig.connection.settings.usbBitRate = QString::number(kBaud);
    rig.connection.settings.TimeOut = QStringLiteral("750"); // the program's default
    auto counting = std::make_unique<CountingPort>(std::move(rig.port));
    CountingPort *port = counting.get();
    rig.port = std::move(counting);
    rig.session = std::make_unique<DeviceSession>(*rig.port, *rig.clock, rig.connection, rig.dialogs, rig.host,
                                                  rig.config);
    double measuredMs = 0;
    for (auto _ : state) {
        port->bytes = 0;
        port->writes = 0;
        rig.dialogs.answers = {DialogResult::YesAll};
        QElapsedTimer timer;
        timer.start();
        rig.run([&] { rig.session->transfer.ReadSettings(); }, 60000);
        measuredMs = double(timer.nsecsElapsed()) / 1e6;
        if (!rig.session->transfer.outcome().done) {
            state.SkipWithError("the read did not complete");
            return;
        }
    }
    const double lineMs = double(port->bytes) * 10 * 1000 / kBaud + double(port->writes) * kTurnaroundMs;
    const double deferredMs = rig.connection.TimeOut();
    state.counters["bytes"] = double(port->bytes);
    state.counters["requests"] = port->writes;
    state.counters["line_ms"] = lineMs;
    state.counters["deferred_ms"] = deferredMs;
    state.counters["ratio"] = measuredMs / lineMs;
    state.counters["ratio_without_deferred"] = (measuredMs - deferredMs) / lineMs;
}

BENCHMARK(ReadAllSettings)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VLM_QT_BENCHMARK_MAIN()
