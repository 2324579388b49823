#pragma once
// Modbus RTU frames: the checksum, the reply length a request expects, and
// finding a whole reply in what arrived (noise or an echo may come first).
#include <QByteArray>
#include <QtGlobal>

// CRC-16/MODBUS of the first count bytes ("123456789" gives 0x4B37).
quint16 ModbusCrc(const QByteArray &bytes, qsizetype count);
inline quint16 ModbusCrc(const QByteArray &bytes) { return ModbusCrc(bytes, bytes.size()); }
// The last two bytes up to lastIndex, low byte first, are the checksum of the bytes before them.
bool CheckModbusCrc(const QByteArray &bytes, qsizetype lastIndex);
// The frame with its checksum appended, low byte first.
QByteArray withModbusCrc(const QByteArray &frame);

namespace modbus {

const int kExceptionLength = 5;
// The longest frame RTU allows; more without a frame in it is a framing error.
const int kMaxFrame = 256;

// The length of the normal reply to a request (without or with its checksum);
// 0 when the function is not one the program knows.
int expectedReplyLength(const QByteArray &request);

inline bool isException(const QByteArray &reply) { return reply.size() >= 2 && (uchar(reply.at(1)) & 0x80); }
inline int exceptionCode(const QByteArray &reply) { return reply.size() >= 3 ? uchar(reply.at(2)) : 0; }

// Where a reply to request stands in the bytes received.
struct ReplyScan
{
    enum State {
        Incomplete, // a start was seen or may still come: wait for more bytes
        Complete,   // frame holds the whole reply with a good checksum
        BadChecksum,// every possible start is complete and none has a good checksum
        Framing,    // more bytes than any reply can have, and no reply among them
    } state = Incomplete;
    QByteArray frame;
};

// Looks for the earliest frame with the request's station address and
// function (or its exception) whose checksum holds: expected bytes for a normal
// reply, 5 for an exception. Bytes before it are skipped as noise.
ReplyScan scanReply(const QByteArray &received, const QByteArray &request, int expected);

} // namespace modbus
