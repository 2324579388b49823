#pragma once
// Where a device's files live: the project tree "Проекты" below the data
// folder, object / substation / connection / device folder. Paths use "/".
#include <QString>

class Configuration;
struct ConfigurationInfo;

// Object, substation, connection and serial number; "---" when not known.
struct DevicePlace
{
    QString object = QStringLiteral("---");
    QString substation = QStringLiteral("---");
    QString connection = QStringLiteral("---");
    QString serial = QStringLiteral("---");

    // From the file rows 5, 6, 7 and 3 of the configuration's information.
    static DevicePlace fromInfo(const ConfigurationInfo &info);
};

// The project root's name.
QString projectsFolderName(); // "Проекты"

// The ONE rule for a device folder's name: device name + "-" + the last four
// characters of the serial number, "0000" when it has three or fewer.
// Sanitised like every folder name.
QString deviceFolderName(const QString &deviceName, const QString &serial);

// A folder name safe on every system: "/", "\\", ":", "*", "?", "\"", "<",
// ">", "|" and control characters become "_", trailing dots and blanks go;
// empty, "." and ".." give an empty name (refused).
QString sanitizeFolderName(const QString &name);

// base + name exists or could be made; base ends in "/". A name that does not
// survive sanitising, or would leave base, is refused.
bool EnsureFolder(const QString &base, const QString &name);

// The device's archive folder below base (created level by level; a level
// that cannot be made is left out). base ends in "/", so does the result.
QString DeviceFolder(const QString &base, const DevicePlace &place, const QString &deviceName);

// The same device folder without creating anything:
// dataFolder + "Проекты/" + object/substation/connection (those given) + device folder + "/".
QString deviceFolderPath(const QString &dataFolder, const DevicePlace &place, const QString &deviceName);

// The standard project location of the device's settings:
// dataFolder + "Проекты/" + object/substation/connection (those given) +
// device folder + "/Уставки/".
QString standardSettingsFolder(const QString &dataFolder, const DevicePlace &place, const QString &deviceName);

// After a file was saved at path: the data folder moves to the part in front
// of a whole path component "Проекты"; empty when the path has none.
QString movedDataFolder(const QString &path);
