#pragma once
// The data every row of the configuration carries for its setting, and the
// per-type value rules that need nothing but the row itself: float rounding
// and limits, bit boxes, text values. Rules that look at other rows live in
// the Configuration.
#include "settings/dropdown.h"
#include "settings/settingtypes.h"

#include <QList>
#include <QString>

// Longest text of a "string" or "orderCode" value.
constexpr int kMaxTextLength = 13;
// Bit boxes shown for a bit field.
constexpr int kMaxShownBits = 8;

struct SettingRow
{
    // Place and identity.
    int menuNumber = 0; // 1-based
    int rowNumber = 0;  // 1-based
    TLineType lineType = Fvoid;
    QString name;       // as shown; a bit field without its bit digits
    QString nameSuffix; // the bit digits taken off the name, written back
    quint32 id = 0;
    quint16 mbaddr = 0; // 65535 is written as -1
    quint16 linkedMenuIdx = 0;
    quint16 ro = 0;

    // Type data.
    int pr = 0;
    double min = 0, max = 0;
    double defaultNumber = 0; // "D" of sel, float, bitfield, discrete
    QString defaultText;      // "D" of string and orderCode
    double value = 0;         // float: stored value; discrete, msrInp, listSel: 16-bit value
    QString editorText;       // float, string, orderCode: the edit box
    DropDown lists[3];        // sel/discrete/msrInp/listSel use lists[0]; phases one per phase
    QList<quint32> ProviderIds;
    QList<quint32> ExcludeIds;
    quint32 nomCoefIStngID = 0, nomCoefUStngID = 0;
    int bits = 0;             // shown bit count (at most 8)
    int originalBits = 0;     // the description's count, kept for the file and the device
    quint32 bitValue = 0;     // the whole value; the boxes edit its lower bits
    int LSBFirst = 0;
    QStringList captionList;  // "L" of a bit field; the first entry is the caption line
    int phaseCount = 0;
    int phasesType = 0;
    int PV = 0;               // choices per phase besides "Нет"
    QList<int> PLI;           // AnalogSel positions of the phases' choices, as described
    QList<TEnumList> enumLists;
    QList<TCell> cells;
    double Scale = 1.0;
    double NomIFactor = 1.0, NomUFactor = 1.0;

    // What the row shows as last loaded or read, per phase.
    QString currentValue[3];
    double loadedValue = 0; // a float's value as last loaded or read, unscaled
    bool changed = false; // the changed mark
    quint8 pendingMarks = 0; // phases 1..3 collected by SetNumItem before notifying
    bool visible = true;
    int shownNumber = 0;  // the number label: position among the visible rows

    // Links made by ComputeInterdependencies.
    QList<int> StageMenus; // 1-based menu numbers
    QList<RowRef> CountDependents, ListSelUsers, MsrInpUsers, PhaseUsers, PhaseExcluders, NomIUsers,
        NomUUsers, ScaledFloats, ExcludedMsrInp, RelatedRows;

    bool textMode() const { return lineType == Fstring || lineType == ForderCode; }
    bool hasDropDown() const;
    DropDown &list(int phase = 0) { return lists[phase]; }
    const DropDown &list(int phase = 0) const { return lists[phase]; }
    void clearLinks();

    // Float: the step label (1 / 10^pr) and the range label "(min .. max)" scaled.
    QString stepLabel() const;
    QString rangeLabel() const;
    // The stored value as the editor shows it: scaled, rounded to pr decimals.
    QString shownValue() const;
    // The value as the row shows it, in one line: the selected labels (phases
    // joined by "; "), a float in the editor's scale, the text, the bit boxes.
    QString valueText() const;
    // Takes the editor's text as the new value, limits it and reformats it;
    // a text that is not a number, or the text shown already, keeps the
    // stored value. A typed value is rounded to pr decimals first.
    void NewVarControl();
    // After NewVarControl: why the text the user typed did not become the
    // value as typed (not a number, out of range); empty when it did.
    QString typedProblem(const QString &typed) const;
    // Shows the stored value scaled, without rounding the value itself.
    void showScaledValue();
    void limitValue();

    // Bit field: box p (1-based, left to right) and its bit; the boxes' text.
    int bitOfBox(int box) const;
    bool boxValue(int box) const;
    void toggleBox(int box);
    void LoadBits(quint32 v);
    QString SaveBits() const;  // decimal value of the shown bits plus the hidden ones
    QString boxesText() const; // the visible boxes left to right, no separators
    QString bitNumberLine() const;
};

// x rounded to pr decimals (halves to even), in the general format.
QString RoundVal(int pr, double x);

// A text value as typed or loaded: control characters and double quotes taken
// out, at most 13 characters. valid is false when the text had to change.
QString cleanTextValue(const QString &text, bool *valid = nullptr);
