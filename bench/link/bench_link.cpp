// The link's own cost per request, from the send to the handler, with a peer
// that answers at once (the fake port): compare it with the line time the same
// bytes need, reported beside it as line_us (115200 baud, 10 bits a byte).
#include "support/qtbenchmain.h"
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "support/fakeserialport.h"
#include "support/vdeviceprocess.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/qtserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

// Each override is empty, so the link's calls to its host have no effect and cost almost nothing
// in the measurement.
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

// The members are declared in dependency order: clock before port, and port, connection, dialogs
// and host before link. Members are initialised in declaration order, so moving link higher would
// hand it references to objects not yet constructed.
struct Bench
{
    FakeClock clock;
    FakeSerialPort port{clock};
    Connection connection;
    ScriptedDialogService dialogs;
    NullHost host;
    Link link{port, clock, connection, dialogs, host};
    // The total size of all replies handled, summed over every iteration and kept observable so
    // the handlers are not optimised away.
    qint64 handled = 0;

    explicit Bench(const QList<QByteArray> &pieces)
    {
        connection.FillPortLists(port.ports);
        link.OpenPort();
        // On every write, the peer clears what was written, so the buffer does not grow across
        // iterations, and delivers the reply in the given pieces, so the link has to put it back
        // together.
        port.peer = [this, pieces](const QByteArray &) {
            port.written.clear();
            for (const QByteArray &piece : pieces)
                port.deliver(piece, 0);
        };
        // The ids 4, 19 and 33 must match those passed by TextRequest, BinaryBlock and
        // ModbusRequest.
        link.onTextReply(4, [this](const QString &r) { handled += r.size(); });
        link.onBinaryReply(19, [this](const QByteArray &r) { handled += r.size(); });
        link.onBinaryReply(33, [this](const QByteArray &r) { handled += r.size(); });
    }
};

void report(benchmark::State &state, qint64 lineBytes)
{
    // Ten bits per byte at 115200 baud, in microseconds. For example, 100 bytes → 100 × 10 × 1e6 /
    // 115200 ≈ 8,681 µs.
    state.counters["line_us"] = double(lineBytes) * 10 * 1e6 / 115200;
    state.SetItemsProcessed(state.iterations());
}

void TextRequest(benchmark::State &state)
{
    // The tags add 18 + 9 bytes, so Arg(16) gives a reply of 43 bytes, which is then split into
    // two halves.
    const QByteArray reply = "<SMENU menuID=\"1\">" + QByteArray(state.range(0), 'x') + "</SMENU>\n";
    Bench b({reply.left(reply.size() / 2), reply.mid(reply.size() / 2)});
    for (auto _ : state) {
        b.link.SendTextCommand("GETSUBITEMS 1 0 0", 4);
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    // 18 is the 17-character command plus one byte.
    report(state, reply.size() + 18);
}
BENCHMARK(TextRequest)->Arg(16)->Arg(4096)->Arg(65536);

void BinaryBlock(benchmark::State &state)
{
    const QByteArray block(1003, '\x5A');
    // The 1003-byte block arrives as 512 bytes followed by 491 bytes.
    Bench b({block.left(512), block.mid(512)});
    for (auto _ : state) {
        b.link.SendTextCommand("GETSMPLS 1 0", 19, false, Link::NoFlags, block.size());
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    // 13 is the 12-character command plus one byte.
    report(state, block.size() + 13);
}
BENCHMARK(BinaryBlock);

void ModbusRequest(benchmark::State &state)
{
    const int registers = int(state.range(0));
    // The reply reads slave 1, function 3, then a byte count of 2 × registers; for 125 registers
    // the count is 250, which still fits in its single byte.
    QByteArray reply("\x01\x03", 2);
    reply.append(char(2 * registers));
    reply.append(QByteArray(2 * registers, '\x11'));
    reply = withModbusCrc(reply);
    // The request is address 1, function 3, start register 0 and a register count whose high byte
    // is 0 and whose low byte is registers.
    const QByteArray request = QByteArray::fromHex("0103000000") + char(registers);
    Bench b({reply});
    for (auto _ : state) {
        b.link.SendModbusRequest(request, 33);
        b.clock.advance(0);
    }
    benchmark::DoNotOptimize(b.handled);
    // 8 is the size of such a read request together with its two CRC bytes.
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

// The same exchange over a real pseudo-terminal with vdevice answering at once:
// what the operating system and the device process add to the link's own cost.
void TextRequestOverPty(benchmark::State &state)
{
    VDeviceProcess device;
    device.start({"--link", "usb"});
    const QString path = device.path();
    QtSerialPort port;
    SystemClock clock;
    Connection connection;
    ScriptedDialogService dialogs;
    NullHost host;
    Link link(port, clock, connection, dialogs, host);
    connection.settings.usbPortName = path;
    connection.FillPortLists({path});
    if (path.isEmpty() || !link.OpenPort()) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    qint64 replyBytes = 0;
    bool done = false;
    // One byte is added to the handled text's size for the reply's line-end.
    link.onTextReply(20, [&](const QString &r) {
        replyBytes = r.size() + 1;
        done = true;
    });
    for (auto _ : state) {
        done = false;
        link.SendTextCommand("GETINFO", 20);
        // The wait ends when the handler has run or when the link reports no pending request, so a
        // request that fails also ends the iteration.
        while (!done && link.PendingRequest() != 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // 8 is the 7-character command plus one byte.
    report(state, replyBytes + 8);
    port.ReleasePort();
}
BENCHMARK(TextRequestOverPty)->Unit(benchmark::kMicrosecond);

} // namespace

VLM_QT_BENCHMARK_MAIN()
