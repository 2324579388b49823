/*
 * An in-memory port whose state is a name, a rate index, a parity, an open flag and a receive
 * buffer. Writes are recorded and handed to the peer callback. deliver() queues incoming bytes as
 * clock actions, and waitForBytes() lets those actions run through advanceBlocked() without firing
 * timers. Opens and releases are counted, so tests can tell a real reopen from settings applied in
 * place.
 */
#include "support/fakeserialport.h"

FakeSerialPort::FakeSerialPort(FakeClock &clock, QObject *parent) : SerialPort(parent), m_clock(clock) {}

bool FakeSerialPort::OpenPort(const QString &name, int rateIndex, Parity newParity)
{
    m_openError = PortError::None;
    if (m_open && name == m_name && rateIndex == m_rateIndex && newParity == parity)
        return true;
    if (m_open && name != m_name)
        ReleasePort();
    m_name = name;
    m_rateIndex = rateIndex;
    parity = newParity;
    if (m_open)
        return true; // new line settings applied in place
    // Busy is checked before missing, so a name in both lists reports Busy.
    if (busy.contains(name)) {
        m_openError = PortError::Busy;
        return false;
    }
    if (missing.contains(name) || !ports.contains(name)) {
        m_openError = PortError::Missing;
        return false;
    }
    m_open = true;
    ++opens;
    return true;
}

void FakeSerialPort::ReleasePort()
{
    if (m_open)
        ++releases;
    m_open = false;
    m_rx.clear();
}

bool FakeSerialPort::Purge()
{
    m_rx.clear();
    return m_open;
}

qint64 FakeSerialPort::Write(const QByteArray &bytes)
{
    if (!m_open)
        return -1;
    written.append(bytes);
    if (peer)
        peer(bytes);
    return bytes.size();
}

QByteArray FakeSerialPort::Read(qint64 count)
{
    const QByteArray out = m_rx.left(count);
    m_rx.remove(0, out.size());
    return out;
}

bool FakeSerialPort::waitForBytes(int ms)
{
    if (!m_open)
        return false;
    // True only when bytes are buffered; a port that closes during the wait ends the wait early
    // but still yields false.
    return m_clock.advanceBlocked(ms, [this] { return !m_rx.isEmpty() || !m_open; }) && !m_rx.isEmpty();
}

void FakeSerialPort::deliver(const QByteArray &bytes, qint64 delay)
{
    m_clock.schedule(delay, [this, bytes] {
        if (!m_open)
            return; // nobody listens on a closed port
        m_rx.append(bytes);
        announce();
    });
}

void FakeSerialPort::announce()
{
    // A nested call made while a BytesArrived receiver is still running is dropped, and its bytes
    // stay buffered for the next read.
    if (m_announcing || m_rx.isEmpty())
        return;
    m_announcing = true;
    Q_EMIT BytesArrived(m_rx.size());
    m_announcing = false;
}

void FakeSerialPort::pullCable()
{
    missing.append(m_name);
    ports.removeAll(m_name);
    m_open = false;
    m_rx.clear();
    Q_EMIT Lost();
}
