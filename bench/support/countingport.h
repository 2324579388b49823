#pragma once
// The port as the link uses it, counting the bytes each way and the writes,
// so that a benchmark can set its time beside the line time of those bytes.
#include "link/serialport.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <memory>

class CountingPort : public SerialPort
{
public:
    explicit CountingPort(std::unique_ptr<SerialPort> inner) : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &SerialPort::BytesArrived, this, &SerialPort::BytesArrived);
        connect(m_inner.get(), &SerialPort::Lost, this, &SerialPort::Lost);
    }
    QStringList ListPorts() override { return m_inner->ListPorts(); }
    bool OpenPort(const QString &n, int r, Parity p) override { return m_inner->OpenPort(n, r, p); }
    void ReleasePort() override { m_inner->ReleasePort(); }
    bool isOpen() const override { return m_inner->isOpen(); }
    QString portName() const override { return m_inner->portName(); }
    int bitRate() const override { return m_inner->bitRate(); }
    bool Purge() override { return m_inner->Purge(); }
    qint64 Write(const QByteArray &b) override
    {
        ++writes;
        bytes += b.size();
        return m_inner->Write(b);
    }
    QByteArray Read(qint64 count) override
    {
        const QByteArray b = m_inner->Read(count);
        bytes += b.size();
        return b;
    }
    qint64 InputCount() const override { return m_inner->InputCount(); }
    bool waitForBytes(int ms) override { return m_inner->waitForBytes(ms); }

    qint64 bytes = 0;
    int writes = 0;

private:
    std::unique_ptr<SerialPort> m_inner;
};

// A test rig whose port counts: the session is rebuilt over the counting port
// with the program's default TimeOut. Header-only, for the benchmarks that use
// tests/device's rig.
template <typename Rig>
CountingPort *countBytes(Rig &rig)
{
    rig.connection.settings.TimeOut = QStringLiteral("750"); // the program's default
    auto counting = std::make_unique<CountingPort>(std::move(rig.port));
    CountingPort *port = counting.get();
    rig.port = std::move(counting);
    rig.session = std::make_unique<typename decltype(rig.session)::element_type>(
        *rig.port, *rig.clock, rig.connection, rig.dialogs, rig.host, rig.config);
    rig.session->info.takeLinkParameters = false;
    return port;
}

// vdevice's options for a line paced at baud, with a turnaround before each reply.
inline QStringList pacedLine(int baud, int turnaroundMs)
{
    return {QStringLiteral("--pace"), QString::number(baud), QStringLiteral("--turnaround"),
            QString::number(turnaroundMs)};
}

// The counters that set the measured time beside the line time of the bytes
// counted (10 bits a byte, one turnaround per request); the line time in ms.
inline double lineCounters(benchmark::State &state, const CountingPort &port, double measuredMs, int baud,
                           int turnaroundMs)
{
    const double lineMs = double(port.bytes) * 10 * 1000 / baud + double(port.writes) * turnaroundMs;
    state.counters["bytes"] = double(port.bytes);
    state.counters["requests"] = port.writes;
    state.counters["line_ms"] = lineMs;
    state.counters["ratio"] = measuredMs / lineMs;
    return lineMs;
}
