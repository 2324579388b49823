#pragma once
// The measurement display list: one entry per quantity (name and unit) ever
// shown, with its visibility, limits, alarm sounds, check flags and phasor
// colour. Kept in Config.ini's "Msr" section, so it applies to every device.
#include <QList>
#include <QString>

class IniFile;

// The check flags ("Mask").
enum AlarmFlag : quint16 {
    AlarmSound = 1,
    CheckErrUp = 2,
    CheckWarUp = 4,
    CheckWarDown = 8,
    CheckErrDown = 16,
};

// The four limits and their sounds, in the order upper error, upper warning,
// lower warning, lower error.
struct AlarmLimits
{
    double limit[4] = {3, 2, 1, 0};
    QString sound[4] = {QStringLiteral("SystemHand"), QStringLiteral(".Default"), QStringLiteral(".Default"),
                        QStringLiteral("WindowsUAC")};
    quint16 mask = 0;

    double ErrUp() const { return limit[0]; }
    double WarUp() const { return limit[1]; }
    double WarDown() const { return limit[2]; }
    double ErrDown() const { return limit[3]; }
};

struct TColorCheck
{
    QString name;
    QString unit;
    bool visible = true;
    AlarmLimits alarms;
    quint32 color = 0;
    bool check = true; // takes part in the vector diagram
};

class DisplayList
{
public:
    QList<TColorCheck> entries;

    // The entry of a quantity; -1 when none.
    int find(const QString &name, const QString &unit) const;
    // The entry, appended with the defaults of a new quantity when missing;
    // its colour is random, white when that is the diagram's background.
    TColorCheck &entry(const QString &name, const QString &unit, quint32 background);

    void load(const IniFile &ini);
    // Writes the section (none when the list is empty); other sections stay.
    void store(IniFile &ini) const;
    bool load(const QString &configIni);
    bool save(const QString &configIni, QString *error = nullptr) const;
};

// The limits dialog's "Да": the first pair of enabled limits in the wrong
// order, as the message names it ("Верхний аварийный\nменьше\n..."); empty
// when the order is right (equal limits pass).
QString limitOrderViolation(const bool enabled[4], const double limits[4]);
// The caption of each limit in the dialog.
QString limitCaption(int k);
