// Whatever arrives on the line, a reply the link accepts has the request's
// station and function (or its exception), the expected length and a good checksum.
#include "link/modbusframe.h"
#include "link/textreply.h"

#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first bytes pick a plausible request; the rest is what was received.
    static const QByteArray requests[] = {
        withModbusCrc(QByteArray::fromHex("010300000008")), withModbusCrc(QByteArray::fromHex("0103008b0001")),
        withModbusCrc(QByteArray::fromHex("0110008b000204313233")), withModbusCrc(QByteArray::fromHex("01050001ff00")),
        withModbusCrc(QByteArray::fromHex("f7060f440001")),
    };
    const QByteArray &request = requests[data[0] % std::size(requests)];
    const int expected = modbus::expectedReplyLength(request);
    const QByteArray received(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const modbus::ReplyScan scan = modbus::scanReply(received, request, expected);
    if (scan.state == modbus::ReplyScan::Complete) {
        const QByteArray &f = scan.frame;
        const bool exception = modbus::isException(f);
        if (f.size() != (exception ? modbus::kExceptionLength : expected) || f.at(0) != request.at(0) ||
            (uchar(f.at(1)) & 0x7F) != uchar(request.at(1)) || !CheckModbusCrc(f, f.size() - 1))
            __builtin_trap();
    }
    (void)FilterReply(QString::fromLatin1(received));
    return 0;
}
