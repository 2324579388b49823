// Reading all settings of the demo device from vdevice paced at a line rate
// with a turnaround (USB at 115200 baud and 5 ms; Modbus at 115200/5 and
// 9600/20), beside the time the same bytes need on the line: bytes x 10 / baud
// + one turnaround per request. Over USB the deferred send of
// "GETSUBITEMS 50 0 0" (one TimeOut) is reported apart.
#include "support/countingport.h"
#include "support/qtbenchmain.h"
#include "devicerig.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

const int kBaud = 115200;
const int kTurnaroundMs = 5;

// Reads all settings from vdevice paced at baud with a turnaround, counting
// requests and bytes; the counters compare the time taken with the line time
// of the same bytes (10 bits a byte, one turnaround per request).
void readAll(benchmark::State &state, bool modbus, int baud, int turnaroundMs)
{
    VDevice device;
    if (!device.start(modbus ? "modbus" : "usb",
                      pacedLine(baud, turnaroundMs))) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    DeviceRig rig(device, modbus);
    rig.connection.settings.usbBitRate = rig.connection.settings.modbusBitRate = QString::number(baud);
    CountingPort *port = countBytes(rig);
    if (modbus && !rig.load(QStringLiteral(DEVICE_PROFILES "/demo/settings.xml"))) {
        state.SkipWithError("the demo settings did not load");
        return;
    }
    double measuredMs = 0;
    for (auto _ : state) {
        port->bytes = 0;
        port->writes = 0;
        rig.dialogs.answers = {DialogResult::YesAll};
        QElapsedTimer timer;
        timer.start();
        rig.run([&] { rig.session->transfer.ReadSettings(); }, 120000);
        measuredMs = double(timer.nsecsElapsed()) / 1e6;
        if (!rig.session->transfer.outcome().done) {
            state.SkipWithError("the read did not complete");
            return;
        }
    }
    const double lineMs = lineCounters(state, *port, measuredMs, baud, turnaroundMs);
    if (!modbus) {
        const double deferredMs = rig.connection.TimeOut();
        state.counters["deferred_ms"] = deferredMs;
        state.counters["ratio_without_deferred"] = (measuredMs - deferredMs) / lineMs;
    }
}

void ReadAllSettings(benchmark::State &state)
{
    readAll(state, false, kBaud, kTurnaroundMs);
}

// Over Modbus (the identification's reads included), at (baud, turnaround ms).
void ModbusReadAllSettings(benchmark::State &state)
{
    readAll(state, true, int(state.range(0)), int(state.range(1)));
}

BENCHMARK(ReadAllSettings)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ModbusReadAllSettings)->Args({115200, 5})->Args({9600, 20})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VLM_QT_BENCHMARK_MAIN()
