#pragma once
// A serial port that counts the bytes each way and the writes, around the
// real one: the device benchmarks compare their time with the line time.
#include "link/serialport.h"

#include <memory>

// The port as the link uses it, counting the bytes each way.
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

// Puts a counting port under a rig's session (a new session over it).
template <typename Rig, typename Session>
CountingPort *countBytes(Rig &rig)
{
    auto counting = std::make_unique<CountingPort>(std::move(rig.port));
    CountingPort *port = counting.get();
    rig.port = std::move(counting);
    rig.session = std::make_unique<Session>(*rig.port, *rig.clock, rig.connection, rig.dialogs, rig.host, rig.config);
    return port;
}
