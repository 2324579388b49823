#pragma once
// The data of one drop-down list of a row: the choices it may offer, the
// entries it offers now, the selected entry and the text last committed. A
// widget only mirrors it. Entries hold positions in the choice list, so two
// choices with the same label stay apart.
#include "settings/settingtypes.h"

#include <optional>

class DropDown
{
public:
    ChoiceList choices;   // fixed by the description (or by a provider, for msrInp)
    QList<int> entries;   // positions in choices, in list order
    int selected = -1;    // index into entries, -1 for none
    QString committed;    // CommittedText: the text after the last accepted change

    bool exists = false;  // the row has this list at all

    int count() const { return int(entries.size()); }
    QString entryLabel(int entry) const;
    QStringList entryLabels() const;
    // The selected entry's label, empty when nothing is selected.
    QString text() const;
    // The selected choice (position in choices), -1 for none.
    int selectedChoice() const;
    // The first entry showing this label, -1 when absent.
    int entryOf(const QString &label) const;
    int entryOfChoice(int choice) const;

    // Offers the first count choices (0: all) and selects the entry of the
    // given choice position (an absent one selects nothing, then the first
    // entry; no position keeps the selection). True when the row's pending
    // mark is set: the selection moved, or a one-entry list was filled again.
    // The caller commits the text after it has notified.
    bool SetNumItem(int count, std::optional<int> choice);
    enum class Edit { None, Changed };
    // "-" + label removes, "+" + label puts back at its place in choice order.
    // Returns Changed when the row must be marked changed.
    Edit AddRemItem(const QString &text);
};
