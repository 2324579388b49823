/*
 * Compares two configurations, matching rows by id. CompareConfigurations indexes the other side
 * with rowsById and walks this side in menu and row order. It hands each matched pair to
 * Comparer::pair and each unmatched row to Comparer::alone, and both append SettingDifference
 * items. Bitfield and phase rows yield one item per differing bit or phase, and SettingsComparison
 * then counts items and distinct changed ids.
 */
#include "compare/settingscompare.h"

#include "settings/configuration.h"

#include "common/numbers.h"

#include <QHash>
#include <QSet>

namespace {

// The first row of each id, in menu and row order (ids are unique in a sound
// description; a repeated one is matched by its first row, as FindSetting does).
QHash<quint32, RowRef> rowsById(const Configuration &config)
{
    QHash<quint32, RowRef> rows;
    rows.reserve(config.settingCount());
    for (int m = 0; m < config.MenuCount(); ++m) {
        const QList<SettingRow> &menuRows = config.menu(m).rows;
        for (int r = 0; r < menuRows.size(); ++r) {
            if (!rows.contains(menuRows.at(r).id))
                rows.insert(menuRows.at(r).id, RowRef{m, r});
        }
    }
    return rows;
}

bool isHidden(const Configuration &config, RowRef r)
{
    return !config.menu(r.menu).visible || !config.row(r).visible;
}

bool isReadOnly(const SettingRow &row)
{
    return row.ro != 0 || row.lineType == ForderCode;
}

QString phaseText(const SettingRow &row, int phase)
{
    // A phase the row lacks reads as empty text.
    return phase < row.phaseCount ? row.lists[phase].text() : QString();
}

// A float's value as shown; where two sides show the same text but store
// different values (more decimals than the editor shows), the full value too.
QString floatText(const SettingRow &row, bool full)
{
    const QString shown = row.shownValue();
    return full ? shown + QStringLiteral(" (") + numbers::format(row.value * row.Scale) + QLatin1Char(')') : shown;
}

class Comparer
{
public:
    Comparer(const Configuration &a, const Configuration &b, const CompareOptions &options, SettingsComparison &out)
        : m_a(a), m_b(b), m_options(options), m_out(out)
    {
    }

    void pair(RowRef ra, RowRef rb)
    {
        const SettingRow &a = m_a.row(ra);
        const SettingRow &b = m_b.row(rb);
        SettingDifference item = base(ra, rb);
        // Rows of different line types are not compared part by part: they give one Changed item
        // with each side's whole value text.
        if (a.lineType != b.lineType) {
            add(item, m_a.row(ra).valueText(), m_b.row(rb).valueText(), true);
            return;
        }
        switch (a.lineType) {
        case Fbitfield: bits(item, a, b); return;
        case Fphases: phases(item, a, b); return;
        case Ffloat: {
            // Example: both sides show "1.5" but store values whose formatted text differs past
            // the editor's precision. Then full is true, each side gets its full value in
            // brackets, and the item is Changed. The stored check compares unscaled values.
            const bool shownDiffers = a.shownValue() != b.shownValue();
            const bool storedDiffers = numbers::format(a.value) != numbers::format(b.value);
            const bool full = !shownDiffers && storedDiffers;
            add(item, floatText(a, full), floatText(b, full), shownDiffers || storedDiffers);
            return;
        }
        default: {
            const QString va = m_a.row(ra).valueText(), vb = m_b.row(rb).valueText();
            add(item, va, vb, va != vb);
        }
        }
    }

    // For a row with no partner: kind names the side, and the other side's row reference and value
    // stay at their defaults.
    void alone(const Configuration &config, RowRef r, bool thisSide)
    {
        SettingDifference item;
        const SettingRow &row = config.row(r);
        item.kind = thisSide ? SettingDifference::OnlyThis : SettingDifference::OnlyOther;
        item.id = row.id;
        item.menu = config.menu(r.menu).name;
        item.row = row.name;
        item.readOnly = isReadOnly(row);
        item.hidden = isHidden(config, r);
        (thisSide ? item.thisRow : item.otherRow) = r;
        (thisSide ? item.thisValue : item.otherValue) = row.valueText();
        m_out.items.append(item);
    }

private:
    SettingDifference base(RowRef ra, RowRef rb) const
    {
        SettingDifference item;
        const SettingRow &a = m_a.row(ra);
        item.id = a.id;
        item.menu = m_a.menu(ra.menu).name;
        item.row = a.name;
        // Read-only if either side is, but hidden, menu and name come from this side only.
        item.readOnly = isReadOnly(a) || isReadOnly(m_b.row(rb));
        item.hidden = isHidden(m_a, ra);
        item.thisRow = ra;
        item.otherRow = rb;
        return item;
    }

    void add(SettingDifference item, const QString &va, const QString &vb, bool differs)
    {
        // Matching items are dropped unless includeSame asks for them; differing ones always go
        // in.
        if (!differs && !m_options.includeSame)
            return;
        item.kind = differs ? SettingDifference::Changed : SettingDifference::Same;
        item.thisValue = va;
        item.otherValue = vb;
        m_out.items.append(item);
    }

    // Bit by bit, numbered as the row's bit-number line (1 = bit 0), over every
    // bit the value carries, shown or not.
    void bits(const SettingDifference &item, const SettingRow &a, const SettingRow &b)
    {
        // Example: bitValue 5 here and 4 there give diff 1, so there is one item "бит 1" with
        // values "1" and "0"; no whole-row item is added when any bit differs.
        const quint32 diff = a.bitValue ^ b.bitValue;
        if (diff == 0) {
            add(item, a.boxesText(), b.boxesText(), false);
            return;
        }
        for (int k = 1; k <= 32; ++k) {
            const quint32 mask = 1u << (k - 1);
            if (!(diff & mask))
                continue;
            SettingDifference bit = item;
            bit.part = QStringLiteral("бит %1").arg(k);
            add(bit, QString::number((a.bitValue & mask) ? 1 : 0), QString::number((b.bitValue & mask) ? 1 : 0), true);
        }
    }

    void phases(const SettingDifference &item, const SettingRow &a, const SettingRow &b)
    {
        // Phases are walked up to the larger count, so a phase on one side only differs from the
        // other side's empty text.
        const int count = qMax(a.phaseCount, b.phaseCount);
        bool any = false;
        for (int j = 0; j < count; ++j) {
            const QString va = phaseText(a, j), vb = phaseText(b, j);
            if (va == vb)
                continue;
            any = true;
            SettingDifference phase = item;
            phase.part = QStringLiteral("фаза %1").arg(j + 1);
            add(phase, va, vb, true);
        }
        // With no differing phase the row gives one Same item of whole values, kept only with
        // includeSame.
        if (!any)
            add(item, a.valueText(), b.valueText(), false);
    }

    const Configuration &m_a;
    const Configuration &m_b;
    const CompareOptions &m_options;
    SettingsComparison &m_out;
};

} // namespace

int SettingsComparison::differenceCount() const
{
    // Counts per item, not per setting, unlike writeChangeCount.
    int count = 0;
    for (const SettingDifference &item : items)
        count += item.differs() ? 1 : 0;
    return count;
}

int SettingsComparison::writeChangeCount() const
{
    QSet<quint32> ids;
    for (const SettingDifference &item : items) {
        // Only Changed items that a write could set count, and ids go into a set: a bitfield with
        // three differing bits counts once. Items on one side only are not counted.
        if (item.kind == SettingDifference::Changed && !item.readOnly && !item.hidden)
            ids.insert(item.id);
    }
    return int(ids.size());
}

SettingsComparison CompareConfigurations(const Configuration &thisSide, const Configuration &otherSide,
                                         const CompareOptions &options)
{
    SettingsComparison out;
    out.thisDevice = thisSide.DeviceName();
    out.otherDevice = otherSide.DeviceName();
    // A device mismatch returns with error set, before ok is set and with no items, unless
    // anyDeviceType allows it.
    if (out.thisDevice != out.otherDevice && !options.anyDeviceType) {
        out.error = QStringLiteral("Конфигурации разных типов устройств: «%1» и «%2»")
                        .arg(out.thisDevice, out.otherDevice);
        return out;
    }
    const QHash<quint32, RowRef> others = rowsById(otherSide);
    QSet<quint32> matched;
    matched.reserve(others.size());
    Comparer comparer(thisSide, otherSide, options, out);
    for (int m = 0; m < thisSide.MenuCount(); ++m) {
        for (int r = 0; r < thisSide.menu(m).rows.size(); ++r) {
            const RowRef ra{m, r};
            const quint32 id = thisSide.row(ra).id;
            const auto found = others.constFind(id);
            // An id already in matched is a repeat on this side: only its first row is paired, and
            // later rows become OnlyThis. Example: id 7 on two rows here and one row there gives
            // one pair and one OnlyThis item.
            if (found == others.constEnd() || matched.contains(id)) {
                comparer.alone(thisSide, ra, true);
                continue;
            }
            matched.insert(id);
            comparer.pair(ra, *found);
        }
    }
    for (int m = 0; m < otherSide.MenuCount(); ++m) {
        for (int r = 0; r < otherSide.menu(m).rows.size(); ++r) {
            const RowRef rb{m, r};
            // An other-side row is alone when it is not the first row of its id (a repeat, never
            // paired) or when its id was never matched from this side.
            if (others.value(otherSide.row(rb).id) != rb || !matched.contains(otherSide.row(rb).id))
                comparer.alone(otherSide, rb, false);
        }
    }
    // ok is set only once both walks have run.
    out.ok = true;
    return out;
}
