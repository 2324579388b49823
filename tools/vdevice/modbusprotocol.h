#pragma once
// Modbus RTU slave over the device's register map: identity and access,
// settings at their mbaddr, measurements, checks, clock, breaker panel, the
// event command window and the signal recorder areas.
#include "textprotocol.h"

#include <QByteArray>

class Device;

namespace modbusprotocol {

// Length of the request frame that starts the buffer: 0 when more bytes are
// needed to tell, -1 when the function is unknown (the length cannot be known).
int requestLength(const QByteArray &buffer);

// Answers one request whose checksum is right. Requests to other stations
// get no reply; broadcasts (station 0) are carried out without one.
Reply handle(Device &device, const QByteArray &frame, int station);

// An exception reply (with checksum) to the request.
QByteArray exceptionReply(const QByteArray &request, int code);

} // namespace modbusprotocol
