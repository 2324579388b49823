/*
 * Searches the visible, non-void rows of the visible menus for a name fragment or a Modbus
 * address. Each hit carries its page caption, the row's shown number and its non-empty current
 * values joined by " / ".
 */
#include "settings/settingsearch.h"

#include "settings/configuration.h"

#include "common/numbers.h"

namespace {

constexpr quint16 kNoAddress = 65535;

QString currentValue(const SettingRow &row)
{
    QStringList values;
    for (const QString &value : row.currentValue) {
        if (!value.isEmpty())
            values.append(value);
    }
    return values.join(QStringLiteral(" / "));
}

} // namespace

QList<SettingMatch> findSettings(const Configuration &config, const QString &text)
{
    QList<SettingMatch> found;
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return found;
    // An address as typed ("323") or as the memory map prints it ("0x143").
    bool isAddress = false;
    // "0x143" is read as hexadecimal, 323. Other text goes through numbers::parseInt. When that
    // fails, isAddress stays false and only the name test applies.
    const qint64 address = wanted.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? wanted.mid(2).toLongLong(&isAddress, 16)
                               : numbers::parseInt(wanted, &isAddress);
    for (int m = 0; m < config.MenuCount(); ++m) {
        const SettingsMenu &menu = config.menu(m);
        if (!menu.visible)
            continue;
        for (int r = 0; r < menu.rows.size(); ++r) {
            const SettingRow &row = menu.rows.at(r);
            if (!row.visible || row.lineType == Fvoid)
                continue;
            // A row with address 65535 never matches by address.
            const bool byAddress = isAddress && row.mbaddr != kNoAddress && row.mbaddr == address;
            if (byAddress || row.name.contains(wanted, Qt::CaseInsensitive))
                found.append(SettingMatch{RowRef{m, r}, menu.caption, row.shownNumber, row.name, currentValue(row)});
        }
    }
    return found;
}
