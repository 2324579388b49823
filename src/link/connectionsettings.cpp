/*
 * Reads and writes the connection record through an IniFile and checks typed timeout and address
 * values. Each key is read with one default for a missing key and another for an empty one. The
 * timeout and address then go through the same checks the port window uses, so the record holds
 * only in-range decimal text. Saving loads the file first, so keys outside the three sections are
 * written back unchanged.
 */
#include "link/connectionsettings.h"

#include "common/dialogservice.h"
#include "common/inifile.h"

namespace {

const char kConnect[] = "Connect";
const char kUsb[] = "USB";
const char kModbus[] = "ModBus";
const char kCaption[] = "Настройка порта";

// These bounds serve both the repair at load time and the port window's checks; the fallbacks are
// what a bad stored value becomes.
const int kTimeOutMin = 500;
const int kTimeOutMax = 10000;
const int kTimeOutFallback = 2000;
const int kAddressMin = 1;
const int kAddressMax = 247;

// A key's value: the default when missing, the "present but empty" value when empty.
QString read(const IniFile &ini, const char *section, const char *key, const QString &missing, const QString &empty)
{
    if (!ini.contains(section, key))
        return missing;
    const QString value = ini.value(section, key);
    return value.isEmpty() ? empty : value;
}

std::optional<int> integer(const QString &text)
{
    bool ok = false;
    // Spaces are trimmed and the base is fixed at 10, so " 007 " gives 7; any other text gives no
    // value.
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int ConnectionSettings::timeOutMs() const
{
    // Text that is not an integer gives 2000 here and 1 for the address.
    return integer(TimeOut).value_or(kTimeOutFallback);
}

int ConnectionSettings::address() const
{
    return integer(modbusAddress).value_or(kAddressMin);
}

ConnectionSettings loadConnectionSettings(const IniFile &ini)
{
    ConnectionSettings s;
    // Anything but exactly "USB" is Modbus; an empty or missing value is USB.
    const QString mode = ini.value(kConnect, "Mode");
    s.ModbusMode = !mode.isEmpty() && mode != "USB";
    // An empty TimeOut becomes "2000" and a missing one "750", both in range; an empty Address
    // becomes "0", which the check below turns into "1".
    s.TimeOut = read(ini, kConnect, "TimeOut", "750", "2000");
    s.usbPortName = read(ini, kUsb, "PortName", "COM1", "COM1");
    s.usbBitRate = read(ini, kUsb, "BaudRate", "115200", "115200");
    s.modbusAddress = read(ini, kModbus, "Address", "1", "0");
    s.modbusPortName = read(ini, kModbus, "PortName", "COM1", "COM1");
    s.modbusBitRate = read(ini, kModbus, "BaudRate", "9600", "9600");
    s.modbusParity = read(ini, kModbus, "Parity", QStringLiteral("Нет"), QStringLiteral("Нет"));
    // Only a non-empty key counts as saved: an empty PortName reads as "COM1" above yet stays
    // unsaved, so listed may swap it for the first listed port.
    s.usbPortSaved = !ini.value(kUsb, "PortName").isEmpty();
    s.modbusPortSaved = !ini.value(kModbus, "PortName").isEmpty();

    QString normalized;
    // A returned error means the value is replaced; otherwise the decimal form is kept, so "0750"
    // is stored as "750" and "20000" as "2000".
    s.TimeOut = checkTimeOut(s.TimeOut, &normalized) ? QString::number(kTimeOutFallback) : normalized;
    // Address 0 is the Modbus broadcast: every station on the line would obey a write.
    s.modbusAddress = checkAddress(s.modbusAddress, &normalized) ? QString::number(kAddressMin) : normalized;
    return s;
}

void storeConnectionSettings(IniFile &ini, const ConnectionSettings &s)
{
    ini.setValue(kConnect, "Mode", s.ModbusMode ? "MODBUS" : "USB");
    ini.setValue(kConnect, "TimeOut", s.TimeOut);
    ini.setValue(kUsb, "PortName", s.usbPortName);
    ini.setValue(kUsb, "BaudRate", s.usbBitRate);
    ini.setValue(kModbus, "Address", s.modbusAddress);
    ini.setValue(kModbus, "PortName", s.modbusPortName);
    ini.setValue(kModbus, "BaudRate", s.modbusBitRate);
    ini.setValue(kModbus, "Parity", s.modbusParity);
}

bool LoadConnectionSettings(const QString &path, ConnectionSettings &settings)
{
    IniFile ini;
    const bool ok = ini.load(path);
    // The record is replaced with what loadConnectionSettings gives even when the file could not
    // be read; the result only reports that.
    settings = loadConnectionSettings(ini);
    return ok;
}

bool SaveConnectionSettings(const QString &path, const ConnectionSettings &settings, QString *error)
{
    IniFile ini;
    if (!ini.load(path)) {
        // An unreadable file is not overwritten: it may hold what others need.
        if (error)
            *error = path;
        return false;
    }
    storeConnectionSettings(ini, settings);
    return ini.save(path, error);
}

namespace {

std::optional<InputError> checkField(const QString &text, int min, int max, const char *notInteger,
                                     const char *outOfRange, QString *normalized)
{
    const std::optional<int> value = integer(text);
    // A non-integer is refused with the error icon and an out-of-range integer with the warning
    // icon; normalized is written only on success.
    if (!value)
        return InputError{kCaption, notInteger, IconError};
    if (*value < min || *value > max)
        return InputError{kCaption, outOfRange, IconWarning};
    if (normalized)
        *normalized = QString::number(*value);
    return std::nullopt;
}

} // namespace

std::optional<InputError> checkTimeOut(const QString &text, QString *normalized)
{
    return checkField(text, kTimeOutMin, kTimeOutMax, "Ошибка ввода Timeout", "Диапазон Timeout 500 .. 10000",
                      normalized);
}

std::optional<InputError> checkAddress(const QString &text, QString *normalized)
{
    return checkField(text, kAddressMin, kAddressMax, "Ошибка ввода MODBUS адреса", "Диапазон MODBUS адреса 1 .. 247",
                      normalized);
}
