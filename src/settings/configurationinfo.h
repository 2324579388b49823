#pragma once
// The device identity stored in the open configuration (the "Файл" column of
// the information window) and the Modbus link parameters it names.
#include <QString>

class Configuration;

struct ConfigurationInfo
{
    // Rows 1..8: Модификация, Код заказа, Серийный номер, Версия ПО, Объект,
    // Подстанция, Присоединение, ModBus адрес. "---" while not known.
    QString fileRows[8];
    QString modbusAddress, modbusBaud, modbusParity; // empty when absent

    ConfigurationInfo() { ClearInfo(); }
    void ClearInfo();
    const QString &row(int n) const { return fileRows[n - 1]; } // 1-based
};

// Pages whose caption holds these (three blanks before the last word).
extern const char *const kConfigurationPage; // "КОНФИГУРАЦИЯ   УСТРОЙСТВА"
extern const char *const kInformationPage;   // "ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ"

// Fills the file rows and the Modbus parameters from the configuration; a
// later match overwrites an earlier one; nothing changes without a configuration.
void ReadConfigurationInfo(const Configuration &config, ConfigurationInfo &info);

// Confirming the port window carries its Modbus choices into the rows "Modbus
// адрес", "Modbus бод/с" and "Modbus четн." of page 4, as edits of the user.
// Nothing happens without a configuration or a page 4. A row that cannot take
// its value ends the copying; a rate the device's list lacks is reported, the
// other misses are not.
enum class ModbusCopy { Done, RateUnsupported };
ModbusCopy CopyModbusChoices(Configuration &config, const QString &address, const QString &rate,
                             const QString &parity);
