// Taking a row's value back: to what was last read or loaded, or to the
// description's default. The changed mark follows the value: a row back at
// its read value is no longer changed.
#include "settings/configuration.h"

#include <optional>

namespace {

int phaseCountOf(const SettingRow &row)
{
    return row.lineType == Fphases ? qBound(1, row.phaseCount, 3) : 1;
}

// The bit field's value as its current-value box shows it ("1 0 1 "), with
// the bits the boxes do not show kept.
std::optional<quint32> bitsOfLabel(const SettingRow &row, const QString &label)
{
    QString digits = label;
    digits.remove(QLatin1Char(' '));
    if (digits.size() != row.bits)
        return std::nullopt;
    quint32 v = row.bitValue & ~((1u << row.bits) - 1u);
    for (int k = 0; k < row.bits; ++k) {
        const QChar digit = row.LSBFirst == 1 ? digits.at(k) : digits.at(row.bits - 1 - k);
        if (digit == QLatin1Char('1'))
            v |= 1u << k;
    }
    return v;
}

} // namespace

// The row shows what was last read or loaded.
bool Configuration::atReadValue(const SettingRow &data)
{
    switch (data.lineType) {
    case Ffloat: return data.value == data.loadedValue;
    case Fstring: return data.editorText == data.currentValue[0];
    case Fbitfield: return bitsOfLabel(data, data.currentValue[0]) == data.bitValue;
    default:
        for (int p = 0; p < phaseCountOf(data); ++p) {
            if (data.list(p).text() != data.currentValue[p])
                return false;
        }
        return true;
    }
}

bool Configuration::canRevert(RowRef r, RevertTo to) const
{
    if (!contains(r) || row(r).ro != 0)
        return false;
    const SettingRow &data = row(r);
    if (to == RevertTo::Read)
        return !data.currentValue[0].isEmpty() && data.lineType != ForderCode && data.lineType != Fvoid;
    switch (data.lineType) {
    case Ffloat:
    case Fstring:
    case Fbitfield: return true;
    case Fsel: return data.defaultNumber >= 0 && data.defaultNumber < data.lists[0].choices.size();
    default: return false;
    }
}

bool Configuration::RevertRow(RowRef r, RevertTo to)
{
    if (!canRevert(r, to))
        return false;
    SettingRow &data = rowRef(r);
    const bool toRead = to == RevertTo::Read;
    switch (data.lineType) {
    case Ffloat:
        data.value = toRead ? data.loadedValue : data.defaultNumber;
        data.limitValue();
        data.editorText = data.shownValue();
        break;
    case Fstring: {
        const QString text = cleanTextValue(toRead ? data.currentValue[0] : data.defaultText).trimmed();
        data.editorText = text.isEmpty() ? QStringLiteral("---") : text;
        break;
    }
    case Fbitfield:
        if (toRead) {
            if (const std::optional<quint32> v = bitsOfLabel(data, data.currentValue[0]))
                data.bitValue = *v;
        } else {
            data.bitValue = quint32(data.defaultNumber);
        }
        break;
    default:
        for (int p = 0; p < phaseCountOf(data); ++p) {
            DropDown &list = data.list(p);
            const QString label =
                toRead ? data.currentValue[p] : data.lists[0].choices.at(int(data.defaultNumber)).label;
            const int entry = list.entryLabels().indexOf(label);
            if (entry >= 0)
                list.selected = entry;
        }
        break;
    }
    // The change reaches the rows linked to this one first; then the mark
    // says whether the row still differs from what was read.
    MarkChanged(r);
    if (atReadValue(row(r)))
        unmarkRow(r);
    return true;
}

void Configuration::unmarkRow(RowRef r)
{
    UnChange(r);
    // The configuration stays modified while any other row is marked.
    for (const SettingsMenu &menu : std::as_const(m_menus)) {
        for (const SettingRow &other : menu.rows) {
            if (other.changed) {
                m_configModified = true;
                Q_EMIT modifiedChanged(true);
                return;
            }
        }
    }
}
