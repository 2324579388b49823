#pragma once
// A small client that drives vdevice from the protocol's side: it starts the
// program, opens the slave of its pseudo-terminal in raw mode, and sends
// command lines or Modbus frames and reads what comes back, with timeouts.
#include "support/vdeviceprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class VDeviceClient
{
public:
    ~VDeviceClient();

    // Starts vdevice with the demo profile (unless args name another) and opens its line.
    bool start(const QStringList &args = {});
    void stop();
    QString slavePath() const { return m_path; }
    QProcess &process() { return m_device.process(); }
    bool reopen(); // close the line and open it again (as a port is reopened)
    // Waits for the next slave path on the device's output (after a replug) and opens it.
    bool attachNextLine(int timeoutMs = 5000);

    void send(const QByteArray &bytes);
    // One text reply: the bytes up to and including the line feed (without it in the result).
    QByteArray command(const QByteArray &line, int timeoutMs = 2000);
    // Every byte that arrives until the line has been quiet for quietMs (or timeoutMs in all).
    QByteArray readQuiet(int quietMs = 150, int timeoutMs = 3000);
    // Exactly n bytes, or fewer on timeout.
    QByteArray readBytes(int n, int timeoutMs = 2000);
    // Sends the frame with its checksum and reads a reply of the expected length
    // (5 bytes for an exception reply).
    QByteArray modbus(const QByteArray &frame, int expected, int timeoutMs = 2000);

    static QString demoProfile();
    // Copies the demo profile's files but those named into a folder (a profile to vary).
    static bool copyDemoProfile(const QString &folder, const QStringList &except = {});
    static uint16_t crcModbus(const QByteArray &bytes);
    static uint16_t crcCcitt(const QByteArray &bytes);
    static QByteArray withCrc(QByteArray frame);
    static QByteArray readRequest(int station, int function, int address, int count);

private:
    bool openSlave();
    VDeviceProcess m_device;
    QString m_path;
    int m_fd = -1;
};
