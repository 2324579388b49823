// What a changed row does to the rows linked to it.
#include "settings/configuration.h"

#include "common/numbers.h"

namespace {

QString plus(const QString &label)
{
    return QLatin1Char('+') + label;
}

QString minus(const QString &label)
{
    return QLatin1Char('-') + label;
}

} // namespace

void Configuration::SettingChanged(bool changed, int menuNumber, int rowNumber)
{
    // The arguments are 1-based and RowRef is 0-based, so menu 1, row 3 becomes {0, 2}.
    const RowRef ref{menuNumber - 1, rowNumber - 1};
    // The counter rises only on the first mark, so a row reported changed twice counts once.
    if (changed && contains(ref) && !row(ref).changed) {
        rowRef(ref).changed = true; // a changed setting carries the mark
        ++m_changedRows;
        notifyRow(ref);
    }
    // The modified state follows the marks of all rows, not this row's alone.
    if (m_configModified != ConfigModified()) {
        m_configModified = ConfigModified();
        Q_EMIT modifiedChanged(m_configModified);
    }
    if (!changed || !contains(ref) || m_propagating.contains(ref))
        return; // a row reached again through its own links stops there
    // The row stays on m_propagating while its linked rows are updated, so a chain of links that
    // leads back to it stops at the guard above.
    m_propagating.append(ref);
    switch (row(ref).lineType) {
    case Fstring: {
        static const QStringList places = {QStringLiteral("Объект"), QStringLiteral("Подстанция"),
                                           QStringLiteral("Присоединение")};
        // Only string rows with one of these three names clear the settings file name; other
        // string rows change nothing else.
        if (places.contains(row(ref).name))
            m_settingsFileName.clear();
        break;
    }
    case ForderCode:
        ApplyOrderCode(ref, false);
        break;
    case Fsel:
        selChanged(ref);
        break;
    case FlistSel:
        listSelChanged(ref);
        break;
    case Fphases:
        phasesChanged(ref);
        break;
    case Fdiscrete: {
        // The label committed before is offered back to each related row, and the new one is taken
        // away. Example: committed "A" and current "B" give every related row "+A" and then "-B".
        // Committing afterwards means the next change returns "B".
        const QString committed = row(ref).lists[0].committed;
        const QString current = row(ref).lists[0].text();
        for (RowRef other : row(ref).RelatedRows) {
            AddRemItem(other, 0, plus(committed));
            AddRemItem(other, 0, minus(current));
        }
        rowRef(ref).lists[0].committed = current;
        break;
    }
    case FmsrInp:
        msrInpChanged(ref);
        break;
    default:
        break;
    }
    m_propagating.removeOne(ref);
}

// Each float row that still exists gets its Scale recomputed and its stored value shown again in
// that scale; value itself is left alone. Refs that no longer exist are skipped.
void Configuration::rescale(const QList<RowRef> &floats)
{
    for (RowRef f : floats) {
        if (!contains(f))
            continue;
        rowRef(f).Scale = ScaleOf(f);
        rowRef(f).showScaledValue();
        notifyRow(f);
    }
}

void Configuration::selChanged(RowRef ref)
{
    const int selected = row(ref).lists[0].selected;
    for (int menuNumber : row(ref).StageMenus) {
        if (menuNumber >= 1 && menuNumber <= m_menus.size())
            ShowMenu(menuNumber - 1, m_menus.at(menuNumber - 1).is.stage < selected);
    }
    for (RowRef dep : row(ref).CountDependents)
        SetNumItem(dep, 0, selected + 1, kKeepSelection);
    const int count = row(ref).lists[0].count();
    // A hidden row with more than one choice is shown again, and a row with a single choice is
    // hidden. A visible row with several choices stays as it is.
    if (!row(ref).visible && count > 1)
        ShowRow(ref.menu, ref.row, true);
    else if (count == 1)
        ShowRow(ref.menu, ref.row, false);
    // The selected label is read as a number and passed through float, so the factor carries float
    // precision: "0.1" becomes 0.100000001490116.
    const double factor = double(float(numbers::parseDouble(row(ref).lists[0].text())));
    // Pass 0 sets NomIFactor on the NomIUsers, pass 1 sets NomUFactor on the NomUUsers.
    for (int kind = 0; kind < 2; ++kind) {
        for (RowRef m : kind == 0 ? row(ref).NomIUsers : row(ref).NomUUsers) {
            (kind == 0 ? rowRef(m).NomIFactor : rowRef(m).NomUFactor) = factor;
            // Phases rows that take their inputs from other phases rows scale
            // their floats by the same factor: follow the whole chain, once each.
            QList<RowRef> phases = row(m).PhaseUsers;
            // The list grows while it is walked, which is why an index is used. The contains check
            // adds each row once, so links A to B and B to A give [A, B] and then stop.
            for (int i = 0; i < phases.size(); ++i) {
                rescale(row(phases.at(i)).ScaledFloats);
                for (RowRef next : row(phases.at(i)).PhaseUsers) {
                    if (!phases.contains(next))
                        phases.append(next);
                }
            }
        }
    }
}

void Configuration::listSelChanged(RowRef ref)
{
    // The idx of the chosen entry becomes value, and value picks the enum list. A value outside
    // enumLists gives an empty item list.
    const int choice = row(ref).lists[0].selectedChoice();
    if (choice >= 0)
        rowRef(ref).value = row(ref).lists[0].choices.at(choice).idx;
    const int at = int(row(ref).value);
    const ChoiceList items = at >= 0 && at < row(ref).enumLists.size() ? row(ref).enumLists.at(at).items
                                                                       : ChoiceList();
    for (RowRef m : row(ref).MsrInpUsers) {
        if (!contains(m))
            continue;
        DropDown &list = rowRef(m).lists[0];
        if (items.isEmpty()) {
            // With no items the input list holds only the none label, idx 0, and that entry is
            // selected.
            list.choices = {TItems{noneLabel(), 0}};
            SetNumItem(m, 0, 0, 0);
        } else {
            list.choices = items;
            // Otherwise the input keeps its own value by idx among the new items.
            SetNumItemLabel(m, 0, 0, LabelOfIdx(qint32(row(m).value), items));
        }
        const int selectedChoice = row(m).lists[0].selectedChoice();
        if (selectedChoice >= 0)
            rowRef(m).value = row(m).lists[0].choices.at(selectedChoice).idx;
        // Each label already selected in another measuring-input row is removed from this input's
        // list. Every menu is scanned for each user.
        for (int k = 0; k < m_menus.size(); ++k) {
            for (int r = 0; r < m_menus.at(k).rows.size(); ++r) {
                const SettingRow &other = m_menus.at(k).rows.at(r);
                if (other.lineType == FmsrInp && other.id != row(m).id)
                    AddRemItem(m, 0, minus(other.lists[0].text()));
            }
        }
    }
}

void Configuration::msrInpChanged(RowRef ref)
{
    const QString committed = row(ref).lists[0].committed;
    // A row with no committed label yet changes no links.
    if (committed.isEmpty())
        return;
    const QString current = row(ref).lists[0].text();
    // A refilled list that kept its input still offers it to the phases:
    // putting it back and then removing the committed one would take a live
    // input away from them.
    for (RowRef x : row(ref).PhaseUsers) {
        // The condition current != committed is checked on every step, so a label that did not
        // change leaves the phase users untouched.
        for (int j = 0; j < row(x).phaseCount && current != committed; ++j) {
            AddRemItem(x, j, plus(current));
            AddRemItem(x, j, minus(committed));
        }
    }
    // Excluded inputs get the old label back and lose the new one, so a label in use here is not
    // offered there.
    for (RowRef z : row(ref).ExcludedMsrInp) {
        AddRemItem(z, 0, plus(committed));
        AddRemItem(z, 0, minus(current));
    }
    rowRef(ref).lists[0].committed = current;
    const int choice = row(ref).lists[0].selectedChoice();
    if (choice >= 0)
        rowRef(ref).value = row(ref).lists[0].choices.at(choice).idx;
    // Each list selector reselects its stored value. Then every enum list whose items are no
    // longer all matched by its related rows is removed.
    for (RowRef w : row(ref).ListSelUsers) {
        SetNumItem(w, 0, 0, int(row(w).value));
        removeIncompleteLists(w, row(w).RelatedRows);
    }
}

// Every item's idx must equal the value of some existing measuring-input row among inputs. An
// empty list is complete. Example: items 1 and 2 with input values 1 and 3 give false.
bool Configuration::enumListComplete(const TEnumList &list, const QList<RowRef> &inputs) const
{
    for (const TItems &item : list.items) {
        bool found = false;
        for (RowRef p : inputs)
            found = found || (contains(p) && row(p).lineType == FmsrInp && qint64(row(p).value) == item.idx);
        if (!found)
            return false;
    }
    return true;
}

void Configuration::removeIncompleteLists(RowRef listSel, const QList<RowRef> &inputs)
{
    const QList<TEnumList> lists = row(listSel).enumLists;
    for (const TEnumList &list : lists) {
        if (!enumListComplete(list, inputs))
            AddRemItem(listSel, 0, minus(list.name));
    }
}

void Configuration::phasesChanged(RowRef ref)
{
    const int phases = row(ref).phaseCount;
    // A choice made in one phase must stand at the same place as the others'.
    if (phases >= 2) {
        // Only the first phase whose label left its committed one, and is not the none label, is
        // checked, because the break below ends the loop. If another selected phase has a
        // different idx, that phase goes back to its committed entry, or to entry 0 when that
        // label is not found.
        for (int k = 0; k < phases; ++k) {
            const DropDown &pk = row(ref).lists[k];
            if (pk.text() == pk.committed || pk.text() == noneLabel())
                continue;
            const int idx = pk.selectedChoice() >= 0 ? pk.choices.at(pk.selectedChoice()).idx : -1;
            for (int o = 0; o < phases; ++o) {
                const DropDown &po = row(ref).lists[o];
                if (o == k || po.text() == noneLabel() || po.selectedChoice() < 0)
                    continue;
                if (po.choices.at(po.selectedChoice()).idx != idx) {
                    DropDown &back = rowRef(ref).lists[k];
                    back.selected = qMax(0, back.entryOf(back.committed));
                    notifyRow(ref);
                    break;
                }
            }
            break;
        }
    }
    // For each phase, the old label is given back to an excluder only while some related row still
    // shows it. The new label is always removed.
    for (RowRef x : row(ref).PhaseExcluders) {
        for (int j = 0; j < row(x).phaseCount && j < phases; ++j) {
            const QString committed = row(ref).lists[j].committed;
            bool stillOffered = false;
            for (RowRef rel : row(ref).RelatedRows)
                stillOffered = stillOffered || row(rel).lists[j].text() == committed;
            if (stillOffered)
                AddRemItem(x, j, plus(committed));
            AddRemItem(x, j, minus(row(ref).lists[j].text()));
        }
    }
    // Users get the opposite of excluders: the new label is added and the old one removed.
    for (RowRef x : row(ref).PhaseUsers) {
        for (int j = 0; j < row(x).phaseCount; ++j) {
            AddRemItem(x, j, plus(row(ref).lists[j].text()));
            AddRemItem(x, j, minus(row(ref).lists[j].committed));
        }
    }
    // The commit comes last because the loops above read committed as the old label.
    for (int j = 0; j < phases; ++j)
        rowRef(ref).lists[j].committed = row(ref).lists[j].text();
    rescale(row(ref).ScaledFloats);
}
