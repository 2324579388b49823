#pragma once
// An in-memory serial port for tests: a peer function sees every write and
// answers by scheduling bytes on the FakeClock. Emits BytesArrived as QSerialPort
// does, including its refusal to announce bytes again while a receiver runs.
#include "support/fakeclock.h"
#include "link/serialport.h"

#include <QList>

class FakeSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit FakeSerialPort(FakeClock &clock, QObject *parent = nullptr);

    QStringList ListPorts() override { return ports; }
    bool OpenPort(const QString &name, int rateIndex, Parity parity) override;
    void ReleasePort() override;
    bool isOpen() const override { return m_open; }
    QString portName() const override { return m_name; }
    int bitRate() const override { return bitrates::rate(m_rateIndex); }
    bool Purge() override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read(qint64 count) override;
    qint64 InputCount() const override { return m_rx.size(); }
    bool waitForBytes(int ms) override;

    // Bytes on the line, arriving delay ms from now.
    void deliver(const QByteArray &bytes, qint64 delay = 0);
    // The port disappears: Lost is emitted, the port closes and cannot be opened.
    void pullCable();

    QStringList ports{"COM1"};
    QStringList missing;                      // names that fail to open
    QStringList busy;                         // names held by another program
    std::function<void(const QByteArray &)> peer; // sees every write
    QList<QByteArray> written;
    int opens = 0;    // real opens (not the kept-open case)
    int releases = 0;
    Parity parity = Parity::None;
    int rateIndex() const { return m_rateIndex; }

private:
    void announce();

    FakeClock &m_clock;
    QByteArray m_rx;
    QString m_name;
    int m_rateIndex = 7;
    bool m_open = false;
    bool m_announcing = false;
};
