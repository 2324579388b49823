#pragma once
// The one serial port of the program, as the link needs it. The real port is
// QSerialPort; tests use FakeSerialPort with a FakeClock.
#include "link/bitrates.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

// Why the last OpenPort failed.
enum class PortError {
    None,
    Missing, // no such port
    Busy,    // held by another program
    Denied,  // the user may not open it
    Other,   // refused the line settings or another fault
};

class SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The names of the ports present, sorted without regard to letter case.
    virtual QStringList ListPorts() = 0;
    // Opens the port, or applies new line settings to it; an open port with the
    // same name, rate and parity is left alone. False on any failure, silently.
    virtual bool OpenPort(const QString &name, int rateIndex, Parity parity) = 0;
    // Why the last OpenPort gave false (None after one that gave true).
    PortError openError() const { return m_openError; }
    // Closes the port; errors are ignored.
    virtual void ReleasePort() = 0;
    virtual bool isOpen() const = 0;
    virtual QString portName() const = 0;
    // Bits per second of the open port (the line time of a byte follows from it).
    virtual int bitRate() const = 0;

    // Drops what waits in both directions.
    virtual bool Purge() = 0;
    // Hands the bytes to the driver; the count written, -1 on failure.
    virtual qint64 Write(const QByteArray &bytes) = 0;
    // At most count bytes of what has already arrived; never waits.
    virtual QByteArray Read(qint64 count) = 0;
    virtual qint64 InputCount() const = 0;
    // Blocks until bytes are waiting or ms have passed; only the blocking
    // identification exchanges use it. BytesArrived may be emitted inside.
    virtual bool waitForBytes(int ms) = 0;

Q_SIGNALS:
    // Bytes arrived; count is what waits now (always above zero). Not emitted
    // again while a receiver of this signal is still running.
    void BytesArrived(qint64 count);
    // The port went away under us (a pulled USB cable).
    void Lost();

protected:
    PortError m_openError = PortError::None;
};
