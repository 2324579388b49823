/*
 * Computes the Modbus checksum from a 256-entry table built on first use and derives reply lengths
 * from a request's function and quantity. scanReply uses those lengths and CheckModbusCrc to find
 * a reply in the received bytes. CheckModbusCrc expects the checksum low byte at lastIndex - 1 and
 * the high byte at lastIndex.
 */
#include "link/modbusframe.h"

#include <array>

namespace {

std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        table[i] = crc;
    }
    return table;
}

int quantity(const QByteArray &request)
{
    // Bytes 4 and 5 of a read request hold the quantity, high byte first; a shorter request counts
    // as 0.
    return request.size() >= 6 ? (uchar(request.at(4)) << 8) | uchar(request.at(5)) : 0;
}

} // namespace

quint16 ModbusCrc(const QByteArray &bytes, qsizetype count)
{
    static const std::array<quint16, 256> table = makeTable();
    quint16 crc = 0xFFFF;
    // A count outside 0..size is clamped, so a negative count returns the initial 0xFFFF.
    count = qBound<qsizetype>(0, count, bytes.size());
    for (qsizetype i = 0; i < count; ++i)
        crc = quint16((crc >> 8) ^ table[(crc ^ uchar(bytes.at(i))) & 0xFF]);
    return crc;
}

bool CheckModbusCrc(const QByteArray &bytes, qsizetype lastIndex)
{
    if (lastIndex < 2 || lastIndex >= bytes.size())
        return false;
    const quint16 crc = ModbusCrc(bytes, lastIndex - 1);
    return uchar(bytes.at(lastIndex - 1)) == (crc & 0xFF) && uchar(bytes.at(lastIndex)) == (crc >> 8);
}

QByteArray withModbusCrc(const QByteArray &frame)
{
    const quint16 crc = ModbusCrc(frame);
    QByteArray out = frame;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

namespace modbus {

int expectedReplyLength(const QByteArray &request)
{
    if (request.size() < 2)
        return 0;
    switch (uchar(request.at(1))) {
    case 1:
    // Bits are packed eight to a byte. For 10 coils, (10+7)/8 = 2 data bytes, plus address,
    // function, byte count and two checksum bytes, gives 7.
    case 2: return quantity(request) == 0 ? 6 : (quantity(request) + 7) / 8 + 5;
    case 3:
    // Each register takes two bytes, so readHolding of 3 registers expects 2*3+5 = 11.
    case 4: return 2 * quantity(request) + 5;
    case 5:
    case 6:
    case 16: return 8;
    default: return 0;
    }
}

ReplyScan scanReply(const QByteArray &received, const QByteArray &request, int expected)
{
    ReplyScan scan;
    if (request.size() < 2 || expected <= 0) {
        if (received.size() > kMaxFrame)
            scan.state = ReplyScan::Framing; // no length to wait for: a flood still ends
        return scan;
    }
    const char address = request.at(0);
    const uchar function = uchar(request.at(1));
    bool waiting = false;
    bool started = false;
    // Each position holding the address is tried as a start, so leading noise is skipped. A start
    // whose frame has not fully arrived sets waiting, and the scan moves on to later starts.
    for (qsizetype at = 0; at + 1 < received.size(); ++at) {
        if (received.at(at) != address)
            continue;
        const uchar f = uchar(received.at(at + 1));
        const int length = f == function ? expected : f == (function | 0x80) ? kExceptionLength : 0;
        if (length == 0)
            continue;
        started = true;
        if (at + length > received.size()) {
            waiting = true;
            continue;
        }
        const QByteArray frame = received.mid(at, length);
        if (CheckModbusCrc(frame, length - 1)) {
            scan.state = ReplyScan::Complete;
            scan.frame = frame;
            return scan;
        }
    }
    // A start at the very end may still be followed by its function byte.
    if (!received.isEmpty() && received.back() == address)
        waiting = true;
    if (received.size() > kMaxFrame)
        scan.state = ReplyScan::Framing;
    else if (started && !waiting)
        scan.state = ReplyScan::BadChecksum;
    return scan;
}

} // namespace modbus
