// The link's own cost per request, from the send to the handler, with a peer
// that answers at once (the fake port): compare it with the line time the same
// bytes need, reported beside it as line_us (115200 baud, 10 bits a byte).
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/fakeserialport.h"
#include "link/link.h"
#include "link/modbusframe.h"

#include <benchmark/benchmark.h>

namespace {

class NullHost : public OperationHost
{
public:
    void SetControlsEnabled(bool) override {}
    void FinishOperation() override {}
    void ShowStatus(const QString &, int) override {}
    void SetProgressMaximum(int) override {}
    void StepProgress(const QString &) override {}
    void ScheduleAutoRead() override {}
};

struct Bench
{
    FakeClock clock;
    FakeSerialPort port{clock};
    Connection connection;
    ScriptedDialogService dialogs;
    NullHost host;
    Link link{port, clock, connection, dialogs, host};
    qint64 handled = 0;

    explicit Bench(const QList<QByteArray> &pieces)
    {
        connection.FillPortLists(port.ports);
        link.OpenPort();
        port.peer = [this, pieces](const QByteArray &) {
            port.written.clear();
            for (const QByteArray &piece : pieces)
                port.deliver(piece, 0);
        };
        link.onTextReply(4, [this](const QString &r) { handled += r.size(); });
        link.onBinaryReply(19, [this](const QByteArray &r) { handled += r.size(); });
        link.onBinaryReply(33, [this](const QByteArray &r) { handled += r.size(); });
    }
};

void report(benchmark::State &state, qint64 lineBytes)
{
    state.counters["line_us"] = double(lineBytes) * 10 * 1e6 / 115200;
    state.SetItemsProcessed(state.iterations());
}

void TextRequest(benchmark::State &state)
{
    const QByteArray reply = "<SMENU menuID=\"1\">" + QByteArray(state.range(0), 'x') + "</SMENU>\n";
    Bench b({reply.left(reply.size() / 2), reply.mid(reply.size() / 2)});
    for (auto _ : state) {
        b.link.SendTextCommand("GETSUBITEMS 1 0 0", 4);
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    report(state, reply.size() + 18);
}
BENCHMARK(TextRequest)->Arg(16)->Arg(4096)->Arg(65536);

void BinaryBlock(benchmark::State &state)
{
    const QByteArray block(1003, '\x5A');
    Bench b({block.left(512), block.mid(512)});
    for (auto _ : state) {
        b.link.SetExpectedLength(block.size());
        b.link.SendTextCommand("GETSMPLS 1 0", 19, false);
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    report(state, block.size() + 13);
}
BENCHMARK(BinaryBlock);

void ModbusRequest(benchmark::State &state)
{
    const int registers = int(state.range(0));
    QByteArray reply("\x01\x03", 2);
    reply.append(char(2 * registers));
    reply.append(QByteArray(2 * registers, '\x11'));
    reply = withModbusCrc(reply);
    const QByteArray request = QByteArray::fromHex("0103000000") + char(registers);
    Bench b({reply});
    for (auto _ : state) {
        b.link.SendModbusRequest(request, 33);
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    report(state, reply.size() + 8);
}
BENCHMARK(ModbusRequest)->Arg(1)->Arg(8)->Arg(125);

void ModbusCrcOfFrame(benchmark::State &state)
{
    const QByteArray frame(256, '\x33');
    for (auto _ : state)
        benchmark::DoNotOptimize(ModbusCrc(frame));
    state.SetBytesProcessed(state.iterations() * frame.size());
}
BENCHMARK(ModbusCrcOfFrame);

} // namespace

BENCHMARK_MAIN();
