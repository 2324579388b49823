/*
 * Keeps the display list in step with the "Msr" section of an ini file. load reads numbered keys
 * (Name1, Dimension1 and so on) until Count or the first empty name, and store rewrites the whole
 * section. The file variants wrap both around an IniFile. A missing or unparsable key keeps the
 * default of TColorCheck or AlarmLimits. entry looks a quantity up by name and unit and appends a
 * new one with a random colour, and the two free functions serve the limits dialog.
 */
#include "measurements/displaylist.h"

#include "common/inifile.h"
#include "common/numbers.h"

#include <QRandomGenerator>

namespace {

const QString kSection = QStringLiteral("Msr");
// The limit and sound keys follow the limit order of AlarmLimits, so index k of each array names
// the same limit.
const char *const kLimitKeys[4] = {"ErrUp", "WarUp", "WarDown", "ErrDown"};
const char *const kSoundKeys[4] = {"sErrUp", "sWarUp", "sWarDown", "sErrDown"};
// 0xFFFFFF is the largest 24-bit colour; bounded excludes it, so a random colour is never white
// except by the background swap in entry.
constexpr quint32 kWhite = 16777215;

QString key(const char *word, int i)
{
    // For example, key("Name", 3) gives "Name3".
    return QLatin1String(word) + QString::number(i);
}

double doubleValue(const IniFile &ini, const QString &k, double fallback)
{
    bool ok = false;
    const double v = numbers::parseDouble(ini.value(kSection, k), &ok);
    // A missing or unparsable value keeps the fallback.
    return ok ? v : fallback;
}

qint64 intValue(const IniFile &ini, const QString &k, qint64 fallback)
{
    bool ok = false;
    const qint64 v = numbers::parseInt(ini.value(kSection, k), &ok);
    return ok ? v : fallback;
}

} // namespace

int DisplayList::find(const QString &name, const QString &unit) const
{
    // A match needs both name and unit, and the first match wins.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].name == name && entries[i].unit == unit)
            return i;
    return -1;
}

TColorCheck &DisplayList::entry(const QString &name, const QString &unit, quint32 background)
{
    const int i = find(name, unit);
    if (i >= 0)
        return entries[i];
    TColorCheck e;
    e.name = name;
    e.unit = unit;
    // bounded(kWhite) yields 0 to 0xFFFFFE, and a clash with the diagram background is moved to
    // white just below.
    e.color = QRandomGenerator::global()->bounded(kWhite);
    if (e.color == background)
        e.color = kWhite;
    entries.append(e);
    // The reference points into entries and stays valid only until the list is changed again.
    return entries.last();
}

void DisplayList::load(const IniFile &ini)
{
    entries.clear();
    // Keys are 1-based; a missing or bad Count reads as 0 and leaves the list empty.
    const qint64 count = intValue(ini, QStringLiteral("Count"), 0);
    for (int i = 1; i <= count; ++i) {
        TColorCheck e;
        e.name = ini.value(kSection, key("Name", i));
        // The first missing name ends the list, even when Count is larger.
        if (e.name.isEmpty())
            break;
        e.unit = ini.value(kSection, key("Dimension", i));
        e.visible = intValue(ini, key("Visible", i), 1) != 0;
        for (int k = 0; k < 4; ++k) {
            // Each limit falls back to the value already in e; for example, ErrUp stays 3 when
            // ErrUp1 is missing or unparsable.
            e.alarms.limit[k] = doubleValue(ini, key(kLimitKeys[k], i), e.alarms.limit[k]);
            // A sound is read only when its key exists, so an empty stored value still replaces
            // the default.
            if (ini.contains(kSection, key(kSoundKeys[k], i)))
                e.alarms.sound[k] = ini.value(kSection, key(kSoundKeys[k], i));
        }
        e.alarms.mask = quint16(intValue(ini, key("Mask", i), 0));
        // Only the low 24 bits are kept, as 0xRRGGBB.
        e.color = quint32(intValue(ini, key("Color", i), 0)) & 0xFFFFFF;
        e.check = intValue(ini, key("Check", i), 1) != 0;
        entries.append(e);
    }
}

void DisplayList::store(IniFile &ini) const
{
    // The section is removed first, so entries no longer in the list leave no stale numbered keys
    // behind.
    ini.removeSection(kSection);
    if (entries.isEmpty())
        return;
    ini.setValue(kSection, QStringLiteral("Count"), int(entries.size()));
    for (int n = 0; n < entries.size(); ++n) {
        const TColorCheck &e = entries[n];
        const int i = n + 1;
        ini.setValue(kSection, key("Name", i), e.name);
        ini.setValue(kSection, key("Dimension", i), e.unit);
        ini.setValue(kSection, key("Visible", i), e.visible ? 1 : 0);
        for (int k = 0; k < 4; ++k)
            ini.setValue(kSection, key(kLimitKeys[k], i), numbers::format(e.alarms.limit[k]));
        for (int k = 0; k < 4; ++k)
            ini.setValue(kSection, key(kSoundKeys[k], i), e.alarms.sound[k]);
        ini.setValue(kSection, key("Mask", i), int(e.alarms.mask));
        ini.setValue(kSection, key("Color", i), int(e.color));
        ini.setValue(kSection, key("Check", i), e.check ? 1 : 0);
    }
}

bool DisplayList::load(const QString &configIni)
{
    IniFile ini;
    if (!ini.load(configIni))
        return false;
    load(ini);
    return true;
}

bool DisplayList::save(const QString &configIni, QString *error) const
{
    IniFile ini;
    ini.load(configIni); // an unreadable file is replaced by what we know
    store(ini);
    return ini.save(configIni, error);
}

QString limitCaption(int k)
{
    static const char *const captions[4] = {"Верхний аварийный", "Верхний предупредительный",
                                            "Нижний предупредительный", "Нижний аварийный"};
    // k must be 0 to 3; it is not range-checked.
    return QString::fromUtf8(captions[k]);
}

QString limitOrderViolation(const bool enabled[4], const double limits[4])
{
    // Each enabled limit is compared with every enabled limit after it in the order. For example,
    // with WarUp 5 and WarDown 6 both enabled, the result is the WarUp caption, "меньше", then the
    // WarDown caption. A disabled limit is skipped on either side of the comparison.
    for (int upper = 0; upper < 3; ++upper) {
        if (!enabled[upper])
            continue;
        for (int lower = upper + 1; lower < 4; ++lower)
            if (enabled[lower] && limits[lower] > limits[upper])
                return limitCaption(upper) + QStringLiteral("\nменьше\n") + limitCaption(lower);
    }
    return QString();
}
