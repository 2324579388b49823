#pragma once
// The measurement memory map: for Modbus users, the registers and formats of
// every quantity, check and control item of the description, the fixed tables
// of the output relays and the latch resets, and the format codes F1 to F9.
#include <QByteArray>
#include <QDateTime>

class MeasurementDescription;
struct ConfigurationInfo;

// The file's Windows-1251 bytes with CR LF line ends; the header from the
// open configuration's identity.
QByteArray MeasurementMapText(const MeasurementDescription &description, const ConfigurationInfo &info,
                              const QDateTime &now);
