#pragma once
// The two checksums of the link: Modbus RTU frames and the sample blocks of
// the signal recorder.
#include <QByteArray>
#include <cstdint>

namespace crc {

// CRC-16/MODBUS: reflected 0xA001, start 0xFFFF; "123456789" gives 0x4B37.
uint16_t modbus(const QByteArray &bytes);
// CRC-16/CCITT-FALSE: 0x1021, start 0xFFFF, no reflection; "123456789" gives 0x29B1.
uint16_t ccittFalse(const QByteArray &bytes);

// The frame with its Modbus checksum appended, low byte first.
QByteArray withModbusCrc(QByteArray frame);
// True when the last two bytes are the checksum of the bytes before them.
bool modbusCrcOk(const QByteArray &frame);

} // namespace crc
