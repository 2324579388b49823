/*
 * Computes both 16-bit checksums bit by bit, without lookup tables. It also appends the Modbus
 * checksum to a frame or checks it, with the low byte before the high byte.
 */
#include "crc.h"

namespace crc {

uint16_t modbus(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

uint16_t ccittFalse(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        // The byte enters the high half because this variant shifts left and tests the top bit.
        crc ^= uint16_t(uint8_t(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

QByteArray withModbusCrc(QByteArray frame)
{
    const uint16_t c = modbus(frame);
    frame.append(char(c & 0xFF));
    frame.append(char(c >> 8));
    return frame;
}

bool modbusCrcOk(const QByteArray &frame)
{
    if (frame.size() < 4)
        return false;
    const uint16_t c = modbus(frame.left(frame.size() - 2));
    return uint8_t(frame.at(frame.size() - 2)) == (c & 0xFF) && uint8_t(frame.back()) == (c >> 8);
}

} // namespace crc
