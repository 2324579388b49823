/*
 * Implements DropDown's lookups and edits over two layers: choices is the fixed list of labels,
 * entries holds positions into it in display order, and selected indexes entries. Labels are
 * always read through entryLabel, which gives empty text for an entry or choice out of range.
 * SetNumItem rebuilds entries as the first n choices, while AddRemItem removes or re-inserts one
 * choice by label. Both keep selected inside entries or at -1, and both tell the caller when the
 * row must be marked.
 */
#include "settings/dropdown.h"

QString DropDown::entryLabel(int entry) const
{
    if (entry < 0 || entry >= entries.size())
        return QString();
    const int choice = entries.at(entry);
    return choice >= 0 && choice < choices.size() ? choices.at(choice).label : QString();
}

QStringList DropDown::entryLabels() const
{
    QStringList out;
    out.reserve(entries.size());
    for (int e = 0; e < count(); ++e)
        out.append(entryLabel(e));
    return out;
}

QString DropDown::text() const
{
    return entryLabel(selected);
}

int DropDown::selectedChoice() const
{
    return selected >= 0 && selected < entries.size() ? entries.at(selected) : -1;
}

int DropDown::entryOf(const QString &label) const
{
    for (int e = 0; e < count(); ++e) {
        if (entryLabel(e) == label)
            return e;
    }
    return -1;
}

int DropDown::entryOfChoice(int choice) const
{
    return int(entries.indexOf(choice));
}

bool DropDown::SetNumItem(int n, std::optional<int> choice)
{
    if (choices.isEmpty())
        return false;
    const int before = selected;
    const int countBefore = count();
    // b is the new entry count: n when positive, otherwise every choice. For example, n = 0 with 5
    // choices gives 5.
    const int b = n > 0 ? n : int(choices.size());
    // The list is rebuilt only when its length changes, so an equal count keeps any entries
    // removed by AddRemItem.
    if (b != countBefore) {
        if (selected >= b)
            selected = b - 1;
        while (entries.size() > b)
            entries.removeLast();
        for (int k = 0; k < b && k < choices.size(); ++k) {
            if (k < entries.size())
                entries[k] = k;
            else
                entries.append(k);
        }
    }
    if (choice)
        selected = entryOfChoice(*choice);
    if (selected < 0 || selected >= count())
        selected = count() > 0 ? 0 : -1;
    // Filling a one-entry list, or shrinking a list to one entry, also reports a change even when
    // the selection stayed.
    return selected != before || count() == 1 || countBefore == 1;
}

DropDown::Edit DropDown::AddRemItem(const QString &textWithSign)
{
    if (!exists || textWithSign.isEmpty())
        return Edit::None;
    // The first character is the sign and the rest is the label. The none label is never removed
    // or added.
    const QString label = textWithSign.mid(1);
    if (label == noneLabel())
        return Edit::None;
    if (textWithSign.at(0) == QLatin1Char('-')) {
        const int e = entryOf(label);
        if (e < 0)
            return Edit::None;
        entries.removeAt(e);
        if (selected == e)
            selected = -1;
        else if (selected > e)
            --selected;
        // Removing the selected entry falls back to the first entry and always marks the row.
        if (selected < 0) {
            selected = count() > 0 ? 0 : -1;
            return Edit::Changed;
        }
        return count() == 1 ? Edit::Changed : Edit::None;
    }
    if (textWithSign.at(0) != QLatin1Char('+'))
        return Edit::None;
    int P = -1; // position in the choice list, 0-based
    for (int c = 0; c < choices.size(); ++c) {
        if (choices.at(c).label == label) {
            P = c;
            break;
        }
    }
    if (P < 0 || entryOf(label) >= 0)
        return Edit::None;
    // After the nearest earlier choice that the list holds.
    int insertAt = 0;
    // Searches the earlier choices, from q = P-1 down, for one the list still shows; entry i
    // cannot exceed q because entries stay in choice order. For example, with choices A B C D and
    // entries A D, adding C (P=2) skips B, finds A at entry 0, and gives A C D.
    for (int q = P - 1; q >= 0 && insertAt == 0; --q) {
        for (int i = qMin(q, count() - 1); i >= 0; --i) {
            if (entryLabel(i) == choices.at(q).label) {
                insertAt = i + 1;
                break;
            }
        }
    }
    const int countBefore = count();
    entries.insert(insertAt, P);
    // Keeps the same entry selected after the insertion shifts it.
    if (selected >= insertAt)
        ++selected;
    return countBefore == 1 ? Edit::Changed : Edit::None;
}
