#pragma once
// What the measurement window shows, without its widgets: the description in
// use, the measurement rows with their limits and alarms, the check rows, the
// presence masks of the last poll and the device clock. The poll chains fill
// it; the window, vlmctl and the tests read it.
#include "measurements/displaylist.h"
#include "measurements/measurementdescription.h"
#include "measurements/measurementvalues.h"

#include <QList>
#include <QObject>
#include <QString>

// One measured or calculated quantity on screen (TMsrData).
struct MeasurementRow
{
    RowValues values;
    bool visible = true;
    int number = 0;            // 1-based among the visible rows; 0 when hidden
    bool vectorChecked = true; // the vector diagram check box
    quint32 color = 0;         // the phasor colour, 0xRRGGBB
    AlarmLimits alarms;
    int alarmState = 0;        // 0 none, 1 above ErrUp, 2 above WarUp, 3 below WarDown, 4 below ErrDown
    bool inAlarm = false;      // in the alarm set
    bool acknowledged = false; // in the acknowledged set
    bool white = false;        // the blinking field shows white now

    // The vector check box is enabled while the row has an angle.
    bool hasAngle() const { return !values.angle.trimmed().isEmpty(); }
};

struct CheckRow
{
    QString name;
    QString value;
};

// The background of the primary value field of an alarm state; 0: the system
// window colour.
quint32 alarmColor(int state);
constexpr quint32 kWhiteRgb = 0xFFFFFF;

class MeasurementBoard : public QObject
{
    Q_OBJECT
public:
    explicit MeasurementBoard(DisplayList &displayList, QObject *parent = nullptr);

    MeasurementDescription description;
    DisplayList &displayList;
    // The vector diagram's background, which a new entry's colour avoids.
    quint32 background = 0xF0F0F0;

    const QList<MeasurementRow> &rows() const { return m_rows; }
    const QList<CheckRow> &checks() const { return m_checks; }
    int rowIndex(const QString &name, const QString &unit1) const;
    bool hasRows() const { return !m_rows.isEmpty() || !m_checks.isEmpty(); }

    // The masks seen in the last poll.
    quint64 MsrMask = 0, CalcMask = 0, CheckMask = 0;
    // A poll's masks: when they differ from the last ones the rows of that
    // panel go, to be rebuilt from the new set.
    void applyMeasurementMasks(quint64 msr, quint64 calc);
    void applyCheckMask(quint64 mask);

    // Puts the values into their row, creating it when missing; an existing
    // row's primary value is checked against its limits.
    void UpdateMeasurementRow(const RowValues &values);
    void UpdateCheckRow(const QString &name, const QString &value);
    // The replies of "GETMSR" and "GETCHECK"; false when not accepted.
    bool readMeasurementReply(const QString &reply);
    bool readCheckReply(const QString &reply);

    void removeMeasurementRows();
    void removeCheckRows();
    // Rows, masks, alarms and clock gone ("Очистить окно", closing).
    void clear();

    // Device clock of the last poll.
    QString clockDate, clockTime;
    void ShowDeviceTime(const QString &date, const QString &time);

    // Limits and alarms.
    void CheckLimits(int row);
    // One tick of the system timer: the blinking; the sound to play, if any.
    QString BlinkAlarms();
    void acknowledge(); // "КВИТИРОВАТЬ"
    bool acknowledgeEnabled() const;
    // The limits dialog opens on a row: its alarm blinks again.
    void alarmEditorOpened(int row);
    // The dialog was accepted: the row and its display-list entry take the limits.
    void setAlarms(int row, const AlarmLimits &alarms);

    // "Выбор каналов", the vector check box and the colour of a row.
    void setVisibility(const QList<bool> &visible);
    void setVectorChecked(int row, bool checked);
    void setAllVectorChecked(bool checked);
    void setColor(int row, quint32 color);

Q_SIGNALS:
    // Rows were added or removed or renumbered.
    void rowsChanged();
    void checksChanged();
    // Values, colours or alarm states changed.
    void valuesChanged();
    void clockChanged();

private:
    void renumber();
    static void setState(MeasurementRow &row, int state);

    QList<MeasurementRow> m_rows;
    QList<CheckRow> m_checks;
};
