/*
 * Runs a vdevice process through VDeviceProcess and talks to it over the pseudo-terminal path that
 * process reports, opened raw and non-blocking. start must succeed before send, command,
 * readQuiet, readBytes or modbus are used, since they all work on m_fd; stop closes the port
 * before stopping the device, and the destructor calls stop. Every reader waits with short polls
 * so it keeps its timeout: command reads up to a line feed, readBytes reads a byte count, and
 * readQuiet reads until the line goes quiet. The CRC helpers build Modbus requests and check the
 * sample blocks of the text protocol.
 */
#include "vdeviceclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

VDeviceClient::~VDeviceClient()
{
    stop();
}

QString VDeviceClient::demoProfile()
{
    return VDeviceProcess::demoProfile();
}

bool VDeviceClient::copyDemoProfile(const QString &folder, const QStringList &except)
{
    // Stops at the first copy that fails; QFile::copy does not overwrite, so a file already in the
    // folder counts as a failure.
    for (const QString &f : QDir(demoProfile()).entryList(QDir::Files))
        if (!except.contains(f) && !QFile::copy(demoProfile() + QLatin1Char('/') + f, folder + QLatin1Char('/') + f))
            return false;
    return true;
}

bool VDeviceClient::start(const QStringList &args)
{
    if (!m_device.start(args))
        return false;
    // This is the slave path the device reports for its pseudo-terminal.
    m_path = m_device.path();
    return openSlave();
}

bool VDeviceClient::openSlave()
{
    // O_NOCTTY keeps the terminal from becoming the controlling one. O_NONBLOCK makes reads return
    // at once, and the readers wait with poll instead.
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios tio{};
    tcgetattr(m_fd, &tio);
    // Raw mode passes bytes without echo or line editing, and the flush drops anything queued
    // before the open.
    cfmakeraw(&tio);
    tcsetattr(m_fd, TCSANOW, &tio);
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

bool VDeviceClient::reopen()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return openSlave();
}

bool VDeviceClient::attachNextLine(int timeoutMs)
{
    // An empty path means no new line came within the timeout, and the current port is left open.
    const QString path = m_device.nextPath(timeoutMs);
    if (path.isEmpty())
        return false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_path = path;
    return openSlave();
}

void VDeviceClient::stop()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_device.stop();
}

void VDeviceClient::send(const QByteArray &bytes)
{
    // Unread input is discarded, so a late reply to an earlier request is not taken as the reply
    // to this one.
    tcflush(m_fd, TCIFLUSH); // as the configurator purges before each request
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        // A write of 0 bytes or a failed write is retried after 1 ms until every byte is sent.
        if (n > 0)
            done += n;
        else
            QThread::msleep(1);
    }
}

static int waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms);
}

// Returns the line without its line feed. If none arrives in time, it returns whatever arrived
// plus "<timeout>", so any comparison fails visibly.
QByteArray VDeviceClient::command(const QByteArray &line, int timeoutMs)
{
    send(line + '\n');
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (waitReadable(m_fd, 20) <= 0)
            continue;
        char c;
        // Bytes are read one at a time, so nothing after the line feed is consumed.
        while (::read(m_fd, &c, 1) == 1) {
            if (c == '\n')
                return out;
            out.append(c);
        }
    }
    return out + "<timeout>";
}

// Ends after quietMs pass with no data, or after timeoutMs in all, and returns every byte
// received.
QByteArray VDeviceClient::readQuiet(int quietMs, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t, quiet;
    t.start();
    quiet.start();
    while (t.elapsed() < timeoutMs && quiet.elapsed() < quietMs) {
        if (waitReadable(m_fd, 10) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            quiet.restart();
        }
    }
    return out;
}

QByteArray VDeviceClient::readBytes(int n, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < n && t.elapsed() < timeoutMs) {
        if (waitReadable(m_fd, 20) <= 0)
            continue;
        char buf[4096];
        // Reads no more than what remains, so any bytes beyond n stay unread.
        const ssize_t got = ::read(m_fd, buf, size_t(qMin<qsizetype>(sizeof buf, n - out.size())));
        if (got > 0)
            out.append(buf, got);
    }
    return out;
}

QByteArray VDeviceClient::modbus(const QByteArray &frame, int expected, int timeoutMs)
{
    send(withCrc(frame));
    QByteArray out = readBytes(3, timeoutMs);
    // A set high bit in the function byte marks an exception reply: the 3 bytes already read plus
    // 2 CRC bytes, 5 in all.
    if (out.size() == 3 && (uint8_t(out[1]) & 0x80))
        return out + readBytes(2, timeoutMs);
    return out + readBytes(expected - int(out.size()), timeoutMs);
}

uint16_t VDeviceClient::crcModbus(const QByteArray &bytes)
{
    // CRC-16/Modbus: start value 0xFFFF, reflected polynomial 0xA001, bits shifted right.
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

uint16_t VDeviceClient::crcCcitt(const QByteArray &bytes)
{
    // CRC-16/CCITT-FALSE: start value 0xFFFF, polynomial 0x1021, most significant bit first;
    // "123456789" gives 0x29B1.
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= uint16_t(uint8_t(c) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

QByteArray VDeviceClient::withCrc(QByteArray frame)
{
    const uint16_t c = crcModbus(frame);
    // The Modbus CRC is appended low byte first.
    return frame.append(char(c & 0xFF)).append(char(c >> 8));
}

QByteArray VDeviceClient::readRequest(int station, int function, int address, int count)
{
    QByteArray f;
    // Address and count are written big-endian, high byte first.
    f.append(char(station)).append(char(function)).append(char(address >> 8)).append(char(address & 0xFF))
        .append(char(count >> 8)).append(char(count & 0xFF));
    return f;
}
