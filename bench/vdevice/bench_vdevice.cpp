// Round trips to vdevice over its pseudo-terminal: what a request costs on
// the pseudo-terminal alone, and what the line rate adds with --pace.
#include "support/qtbenchmain.h"
#include "vdeviceclient.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// Each benchmark starts its own vdevice outside the timed loop. Each iteration is one command
// round trip with a 10000 ms limit.
void textCommand(benchmark::State &state, const QStringList &args, const QByteArray &line)
{
    VDeviceClient dev;
    if (!dev.start(args)) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dev.command(line, 10000));
}

// Before timing, the <T> and <M> texts of the GETRECLIST reply are passed to GETRECCFG. Each
// iteration then sends GETSMPLS and reads a fixed number of bytes.
void sampleBlock(benchmark::State &state, const QStringList &args)
{
    VDeviceClient dev;
    if (!dev.start(args)) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    const QByteArray list = dev.command("GETRECLIST");
    const QByteArray sec = list.mid(list.indexOf("<T>") + 3).split('<').first();
    const QByteArray ms = list.mid(list.indexOf("<M>") + 3).split('<').first();
    dev.command("GETRECCFG " + sec + ' ' + ms);
    for (auto _ : state) {
        dev.send("GETSMPLS 0 17\n");
        benchmark::DoNotOptimize(dev.readBytes(17 * 18 + 3, 10000));
    }
}

// "--link modbus" is added to the caller's options. Each iteration sends one Modbus request and
// waits for a 21-byte reply.
void modbusRead(benchmark::State &state, const QStringList &args)
{
    VDeviceClient dev;
    if (!dev.start(args + QStringList{QStringLiteral("--link"), QStringLiteral("modbus")})) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(dev.modbus(VDeviceClient::readRequest(1, 3, 0, 8), 21, 10000));
}

const QStringList kPaced = {QStringLiteral("--pace"), QStringLiteral("115200")};

} // namespace

// Each case runs unpaced in microseconds and paced in milliseconds, since the line rate dominates
// the paced time.
BENCHMARK_CAPTURE(textCommand, GETID, QStringList{}, QByteArray("GETID"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(textCommand, GETSUBITEMS_paced_115200, kPaced, QByteArray("GETSUBITEMS 2 0 0"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(sampleBlock, block_of_17, QStringList{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sampleBlock, block_of_17_paced_115200, kPaced)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(modbusRead, name_registers, QStringList{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(modbusRead, name_registers_paced_115200, kPaced)->Unit(benchmark::kMillisecond);

// Supplies main with a QCoreApplication alive through all runs.
VLM_QT_BENCHMARK_MAIN()
