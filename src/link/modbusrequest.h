#pragma once
// Building the request frames of the features (without their checksum).
#include <QByteArray>
#include <initializer_list>

namespace modbus {

// Bytes from small numbers, each taken modulo 256.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(int(values.size()));
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}

// A 16-bit value, high byte first.
inline QByteArray word(int value)
{
    return bytes({value >> 8, value});
}

// Function 3: read count holding registers from first.
inline QByteArray readHolding(int station, int first, int count)
{
    return bytes({station, 3}) + word(first) + word(count);
}

} // namespace modbus
