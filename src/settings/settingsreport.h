#pragma once
// The settings report ("Протокол") and the Modbus memory map ("Карта памяти")
// of the open configuration, as the Windows-1251 bytes of a text file with
// CR LF line ends.
#include <QByteArray>
#include <QDateTime>

class Configuration;
struct ConfigurationInfo;

QByteArray SettingsText(const Configuration &config, const ConfigurationInfo &info, bool map,
                        const QDateTime &now);
