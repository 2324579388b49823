#pragma once
// How the program reaches the device (the stored record of Config.ini's
// "Connect", "USB" and "ModBus" sections) and the checks of typed values.
#include <QString>
#include <optional>

class IniFile;

struct ConnectionSettings // TStorage
{
    bool ModbusMode = false;
    QString TimeOut = "750";
    QString usbPortName = "COM1";
    QString usbBitRate = "115200";
    QString modbusAddress = "1";
    QString modbusPortName = "COM1";
    QString modbusBitRate = "9600";
    QString modbusParity = QStringLiteral("Нет");
    // The port names came from the file (not the defaults): a port the user
    // chose, which is never replaced by another without a word.
    bool usbPortSaved = false;
    bool modbusPortSaved = false;

    // The stored values are kept valid (see load), so these never see half-typed text.
    int timeOutMs() const;
    int address() const;
};

// Reads the three sections with their defaults; a timeout outside 500..10000
// becomes 2000, an address outside 1..247 becomes 1.
ConnectionSettings loadConnectionSettings(const IniFile &ini);
// Writes the three sections; every other section and key of the file stays.
void storeConnectionSettings(IniFile &ini, const ConnectionSettings &settings);

bool LoadConnectionSettings(const QString &path, ConnectionSettings &settings);
bool SaveConnectionSettings(const QString &path, const ConnectionSettings &settings, QString *error = nullptr);

// A refused entry of the port window, as ShowDialog shows it.
struct InputError
{
    QString caption;
    QString text;
    int icon;
};

// The timeout field: an integer 500..10000; on success normalized holds its decimal text.
std::optional<InputError> checkTimeOut(const QString &text, QString *normalized);
// The Modbus address field: an integer 1..247 ("007" is 7).
std::optional<InputError> checkAddress(const QString &text, QString *normalized);
