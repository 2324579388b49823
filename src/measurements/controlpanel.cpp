/*
 * Keeps the control panel state for the SWITCH rows of a shared MeasurementDescription, whose
 * switches list gives each row's mask by index. showRow records values read from the device.
 * UpdateButtons then lets "sel" and "ind" rows disable the on, off or select button, and
 * m_blockedBy remembers which row did so, for refusal. openSelectWindow and tick run the countdown
 * that keeps on and off offered. Every state change emits changed.
 */
#include "measurements/controlpanel.h"

#include "measurements/measurementdescription.h"

ControlPanel::ControlPanel(const MeasurementDescription &description, QObject *parent)
    : QObject(parent), m_description(description)
{
}

const ControlRow *ControlPanel::row(int index) const
{
    // Searches by SWITCH index, not by position in m_rows.
    for (const ControlRow &r : m_rows)
        if (r.index == index)
            return &r;
    return nullptr;
}

const TSWMask &ControlPanel::mask(int index) const
{
    return m_description.switches.at(index);
}

bool ControlPanel::isLit(int index) const
{
    const ControlRow *r = row(index);
    if (!r)
        return false;
    const quint16 turn = mask(index).turn;
    // Lit when value and turn are 0 and 1 in either order. For example, value 1 with turn 0 is
    // lit, value 1 with turn 1 is not, and any value above 1 is never lit.
    return (r->value == 0 && turn == 1) || (r->value == 1 && turn == 0);
}

int ControlPanel::activeChoice(int index) const
{
    const ControlRow *r = row(index);
    if (!r || r->value >= mask(index).buttons.size())
        return -1;
    return r->value;
}

void ControlPanel::showRow(int index, quint16 value)
{
    // row gives a const pointer into m_rows, which this non-const method owns, so the const is
    // cast away to update it.
    ControlRow *r = const_cast<ControlRow *>(row(index));
    if (!r) {
        // The pointer is taken after append, because append may move the list's storage.
        m_rows.append(ControlRow{index, value, true});
        r = &m_rows.last();
    }
    r->value = value;
    const TSWMask &m = mask(index);
    if (m.type == QLatin1String("sel")) {
        r->buttonsEnabled = true;
        const int choice = activeChoice(index);
        // Set only when the active choice has a nonzero turnOn. An out-of-range value clears it,
        // and UpdateButtons then skips the "ind" interlocks on on and off.
        NoInterlocks = choice >= 0 && m.buttons[choice].turnOn != 0;
    }
    Q_EMIT changed();
}

void ControlPanel::setRowButtonsEnabled(int index, bool enabled)
{
    if (ControlRow *r = const_cast<ControlRow *>(row(index)))
        r->buttonsEnabled = enabled;
    Q_EMIT changed();
}

void ControlPanel::setContacts(bool onContact, bool offContact)
{
    // The enum values follow breakerPicture's order. For example, only the off contact closed
    // gives Off, value 3, which shows "SWOFF".
    if (offContact)
        breaker = onContact ? BreakerState::Both : BreakerState::Off;
    else
        breaker = onContact ? BreakerState::On : BreakerState::Neither;
    relaysEnabled = ledsEnabled = true;
    Q_EMIT changed();
}

void ControlPanel::setButton(int button, bool enabled, int row)
{
    // Slot 0 of m_blockedBy is unused. Enabling a button clears its cause, and disabling it
    // records this row as the cause.
    if (button >= 1 && button <= 3)
        m_blockedBy[button] = enabled ? -1 : row;
    if (button == 1)
        onEnabled = enabled;
    else if (button == 2)
        offEnabled = enabled;
    else if (button == 3)
        selectEnabled = enabled;
}

void ControlPanel::UpdateButtons(bool select)
{
    for (const ControlRow &r : m_rows) {
        const TSWMask &m = mask(r.index);
        if (m.type == QLatin1String("sel")) {
            const int choice = activeChoice(r.index);
            if (choice < 0)
                continue;
            const TBlock &b = m.buttons[choice];
            // Each pass touches only its own buttons: select in the select pass, on and off
            // otherwise. invert 0 enables the button, and any other value disables it with this
            // row as the cause.
            if ((select && b.but == 3) || (!select && (b.but == 1 || b.but == 2)))
                setButton(b.but, b.invert == 0, r.index);
        } else if (m.type == QLatin1String("ind")) {
            // mbw names the button the row governs. The row disables it when its lit state equals
            // invert == 1, so invert 1 while lit blocks, and so does invert 0 while not lit.
            const bool governs = select ? m.mbw == 3 : (m.mbw == 1 || m.mbw == 2) && !NoInterlocks;
            if (governs && isLit(r.index) == (m.invert == 1))
                setButton(m.mbw, false, r.index);
        }
    }
    Q_EMIT changed();
}

void ControlPanel::openSelectWindow()
{
    onEnabled = offEnabled = true;
    // Both buttons are reset first, so only the rows that still block them disable them again.
    m_blockedBy[1] = m_blockedBy[2] = -1;
    UpdateButtons(false);
    countdown = kSelectTicks;
    Q_EMIT changed();
}

void ControlPanel::closeSelectWindow()
{
    countdown = 0;
    onEnabled = offEnabled = false;
    Q_EMIT changed();
}

bool ControlPanel::tick()
{
    if (countdown <= 0)
        return false;
    --countdown;
    // True only on the tick that reaches zero. Later ticks return false at the top, so the caller
    // sees the expiry once.
    const bool ranOut = countdown == 0;
    if (ranOut)
        onEnabled = offEnabled = false;
    Q_EMIT changed();
    return ranOut;
}

void ControlPanel::clear()
{
    m_rows.clear();
    std::fill(std::begin(m_blockedBy), std::end(m_blockedBy), -1);
    breaker = BreakerState::NotRead;
    pending = PendingCommand();
    NoInterlocks = false;
    countdown = 0;
    onEnabled = offEnabled = selectEnabled = relaysEnabled = ledsEnabled = false;
    Q_EMIT changed();
}

QString ControlPanel::breakerPicture(BreakerState state)
{
    static const char *const names[] = {"SWNONE", "SWON", "SW2ON", "SWOFF", "SW2OFF"};
    // The enum values 0 to 4 index this array in order.
    return QLatin1String(names[int(state)]);
}

QString ControlPanel::refusal(int button) const
{
    // The row that setButton recorded. If that row has been cleared since then, the result is
    // empty text.
    const int index = button >= 1 && button <= 3 ? m_blockedBy[button] : -1;
    if (index < 0 || !row(index))
        return QString();
    const TSWMask &m = mask(index);
    if (m.type == QLatin1String("sel")) {
        const int choice = activeChoice(index);
        return m.name + QStringLiteral(": ") + (choice >= 0 ? m.buttons[choice].name : QString());
    }
    return m.name + (isLit(index) ? QStringLiteral(": горит") : QStringLiteral(": не горит"));
}
