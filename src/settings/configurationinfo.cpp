/*
 * Collects the device identity and the Modbus link parameters from the open configuration's rows,
 * and writes the port window's Modbus choices back into them. ReadConfigurationInfo walks every
 * menu and keeps the pages whose caption holds one of the two page markers. It hands each row,
 * matched by exact name, to a helper that fills a fixed slot of ConfigurationInfo.
 * CopyModbusChoices goes the other way through the configuration's user-edit methods, so copied
 * values get the same checks, changed marks and propagation as values the user types.
 */
#include "settings/configurationinfo.h"

#include "settings/configuration.h"

const char *const kConfigurationPage = "КОНФИГУРАЦИЯ   УСТРОЙСТВА";
const char *const kInformationPage = "ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ";

void ConfigurationInfo::ClearInfo()
{
    // ReadConfigurationInfo never calls this, so a slot for which it finds no row keeps whatever
    // it held before unless the caller clears first.
    for (QString &row : fileRows)
        row = QStringLiteral("---");
}

namespace {

// What a row shows: the editor's text, or the selected list entry.
QString shownValue(const SettingRow &row)
{
    // A drop-down row answers with the text of its first list; any other row answers with what its
    // editor holds.
    return row.hasDropDown() ? row.lists[0].text() : row.editorText;
}

// What the row held when last loaded or read: an edit not yet saved does not
// steer the link.
QString committedValue(const SettingRow &row)
{
    // Example: a baud row the user switched but did not save answers with currentValue[0], the
    // value last read or loaded, not the new selection.
    return row.changed ? row.currentValue[0] : shownValue(row);
}

void readConfigurationRow(const SettingRow &row, ConfigurationInfo &info)
{
    const QString &n = row.name;
    if (n == QStringLiteral("Объект")) {
        info.fileRows[4] = shownValue(row);
    } else if (n == QStringLiteral("Подстанция")) {
        info.fileRows[5] = shownValue(row);
    } else if (n == QStringLiteral("Присоединение")) {
        info.fileRows[6] = shownValue(row);
    } else if (n == QStringLiteral("Modbus адрес")) {
        info.fileRows[7] = shownValue(row);
        // The address is the only row that feeds both a shown slot (8, index 7) and a link
        // parameter; baud and parity fill only the link parameters.
        info.modbusAddress = committedValue(row);
    } else if (n == QStringLiteral("Modbus бод/с")) {
        info.modbusBaud = committedValue(row);
    } else if (n == QStringLiteral("Modbus четн.")) {
        info.modbusParity = committedValue(row);
    }
}

void readInformationRow(const SettingRow &row, ConfigurationInfo &info)
{
    // Any of these four names fills slot 1, so with several present the last one met wins.
    static const QStringList modification = {QStringLiteral("Модиф.ОКС"), QStringLiteral("Модиф.ВЛМ"),
                                             QStringLiteral("Модификация"), QStringLiteral("Модиф.ЛИРК")};
    const QString &n = row.name;
    if (modification.contains(n))
        info.fileRows[0] = shownValue(row);
    else if (n == QStringLiteral("Код заказа"))
        info.fileRows[1] = shownValue(row);
    else if (n == QStringLiteral("Серийн.номер"))
        info.fileRows[2] = shownValue(row);
    else if (n == QStringLiteral("Версия ПО"))
        info.fileRows[3] = shownValue(row);
}

} // namespace

void ReadConfigurationInfo(const Configuration &config, ConfigurationInfo &info)
{
    for (int m = 0; m < config.MenuCount(); ++m) {
        const SettingsMenu &menu = config.menu(m);
        // The markers are matched as substrings because the caption starts with a number and ". "
        // that shift as tabs hide.
        const bool configuration = menu.caption.contains(QString::fromUtf8(kConfigurationPage));
        if (!configuration && !menu.caption.contains(QString::fromUtf8(kInformationPage)))
            continue;
        for (const SettingRow &row : menu.rows) {
            if (configuration)
                readConfigurationRow(row, info);
            else
                readInformationRow(row, info);
        }
    }
}

ModbusCopy CopyModbusChoices(Configuration &config, const QString &address, const QString &rate,
                             const QString &parity)
{
    constexpr int kPage = 3; // the page numbered 4
    if (config.MenuCount() <= kPage)
        return ModbusCopy::Done;
    // Rows are matched by name on page index 3 only; same-named rows on other pages are left
    // alone.
    for (int r = 0; r < config.menu(kPage).rows.size(); ++r) {
        const RowRef ref{kPage, r};
        const QString &n = config.row(ref).name;
        if (n == QStringLiteral("Modbus адрес")) {
            // The address goes through userEditText and then userLeaveEditor, as a typed entry
            // would, so the editor's trimming and value checks apply.
            config.userEditText(ref, address);
            config.userLeaveEditor(ref);
        } else if (n == QStringLiteral("Modbus бод/с") || n == QStringLiteral("Modbus четн.")) {
            const bool isRate = n == QStringLiteral("Modbus бод/с");
            // A negative entry means the row's first list has no choice with that text.
            const int entry = config.row(ref).lists[0].entryOf(isRate ? rate : parity);
            // Returning here stops the loop, so rows after a missing choice are not copied; only a
            // missing rate is reported, a missing parity still gives Done.
            if (entry < 0)
                return isRate ? ModbusCopy::RateUnsupported : ModbusCopy::Done;
            config.userSelect(ref, 0, entry);
        }
    }
    return ModbusCopy::Done;
}
