#pragma once
// What the signal recorder's chains share: the Modbus frames of its command
// and data areas, the checks of their replies, and its message texts.
#include "link/modbusrequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace recorderframes {

const int kListStart = 0xFF80, kNextEntry = 0xFF83, kChannelRegister = 0xFF84, kRewind = 0xFF85;
const int kNextSample = 0xFF87, kStartRegister = 0xFF88, kDeleteRegister = 0xFF89;
const int kDescription = 0xFE00, kEntry = 0xFE02, kChannelArea = 0xFE18, kStatus = 0xFE2A;

// Function 16: values from first.
inline QByteArray writeRegisters(int station, int first, const QList<int> &values)
{
    QByteArray frame = modbus::bytes({station, 16}) + modbus::word(first) + modbus::word(int(values.size())) +
                       modbus::bytes({int(2 * values.size())});
    for (int v : values)
        frame += modbus::word(v);
    return frame;
}

// Function 6: one value.
inline QByteArray writeRegister(int station, int address, int value)
{
    return modbus::bytes({station, 6}) + modbus::word(address) + modbus::word(value);
}

// Function 4: count input registers from first.
inline QByteArray readInput(int station, int first, int count)
{
    return modbus::bytes({station, 4}) + modbus::word(first) + modbus::word(count);
}

// A normal reply of this function (an exception has another function byte).
inline bool isReply(const QByteArray &reply, int function)
{
    return reply.size() >= 4 && uchar(reply.at(1)) == function;
}

// A read reply with this many data bytes.
inline bool isRead(const QByteArray &reply, int dataBytes)
{
    return isReply(reply, 4) && uchar(reply.at(2)) == dataBytes && reply.size() >= 3 + dataBytes;
}

// The first register of a read reply.
inline int firstRegister(const QByteArray &reply)
{
    return uchar(reply.at(3)) << 8 | uchar(reply.at(4));
}

inline bool isBusy(const QString &reply)
{
    return reply.trimmed() == QLatin1String("Busy");
}

inline QString caption() { return QStringLiteral("Регистратор сигналов"); }
inline QString recording() { return QStringLiteral("Подождите, идет запись осциллограммы"); }

} // namespace recorderframes
