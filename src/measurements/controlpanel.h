#pragma once
// The control panel's state without widgets: the SWITCH rows with their
// values, the breaker state from its two contacts, the pending command, the
// ten-second select window and which command buttons are offered.
#include <QList>
#include <QObject>
#include <QString>

class MeasurementDescription;
struct TSWMask;

enum class BreakerState : int { NotRead = 0, On = 1, Both = 2, Off = 3, Neither = 4 };

// The command waiting for its turn; a choice keeps its row and choice apart.
struct PendingCommand
{
    enum Kind { None, SwitchOn, SwitchOff, Select, Choice };
    Kind kind = None;
    int row = -1;    // Choice: index into the SWITCH list
    int choice = -1; // Choice: 0-based, the value written
};

struct ControlRow
{
    int index = -1;      // into the SWITCH list
    quint16 value = 0;
    bool buttonsEnabled = true; // "sel": its choice buttons
};

class ControlPanel : public QObject
{
    Q_OBJECT
public:
    explicit ControlPanel(const MeasurementDescription &description, QObject *parent = nullptr);

    static constexpr int kSelectTicks = 20; // ten seconds of 500 ms ticks

    const QList<ControlRow> &rows() const { return m_rows; }
    const ControlRow *row(int index) const;
    const TSWMask &mask(int index) const;
    // "ind": lit when (value 0 and turn 1) or (value 1 and turn 0).
    bool isLit(int index) const;
    // "sel": the active choice (its value), -1 when out of range.
    int activeChoice(int index) const;

    BreakerState breaker = BreakerState::NotRead;
    PendingCommand pending;
    bool NoInterlocks = false;
    bool onEnabled = false, offEnabled = false, selectEnabled = false;
    bool relaysEnabled = false, ledsEnabled = false;
    int countdown = 0;
    // One full stop per second of the select window left.
    QString delayText() const { return QString((countdown + 1) / 2, QLatin1Char('.')); }

    // A row read from the device (a heading has no value).
    void showRow(int index, quint16 value = 0);
    void setRowButtonsEnabled(int index, bool enabled);
    // Both contacts read: the breaker state.
    void setContacts(bool onContact, bool offContact);
    // Applies the rows to the buttons: select true for the select button,
    // false for on and off.
    void UpdateButtons(bool select);
    // The state after a select was read: on and off offered for ten seconds.
    void openSelectWindow();
    void closeSelectWindow();
    // One system timer tick; true when the select window ran out just now.
    bool tick();
    // The panel emptied (clearing the window).
    void clear();

    static QString breakerPicture(BreakerState state); // "SWNONE", "SWON", ...
    // Why a button (1 on, 2 off, 3 select) is disabled: the row and its state
    // that disabled it, as the panel shows them; empty when none did.
    QString refusal(int button) const;

Q_SIGNALS:
    void changed();

private:
    void setButton(int button, bool enabled, int row);

    const MeasurementDescription &m_description;
    QList<ControlRow> m_rows;
    int m_blockedBy[4] = {-1, -1, -1, -1}; // by button: the row that disabled it
};
