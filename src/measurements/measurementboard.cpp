/*
 * Builds what a measurement window shows from XML poll replies. readMeasurementReply and
 * readCheckReply parse the reply text, apply the presence masks and pass each item to
 * UpdateMeasurementRow or UpdateCheckRow. Rows are matched by name and first unit. A new row
 * copies its settings from the shared DisplayList, and each later change to visibility, vector
 * check, colour or limits is written back to that entry. CheckLimits sets a row's alarm state,
 * BlinkAlarms toggles the blinking on each timer tick, and acknowledge stops it, while the signals
 * tell the view what changed.
 */
#include "measurements/measurementboard.h"

#include "common/xmldocument.h"

namespace {

QString itemText(const XmlItem &item)
{
    return item.isAttribute ? item.value : item.node.text();
}

// A list of texts each ended by ";"; a piece without its ";" reads empty.
QString listItem(const QStringList &pieces, int k)
{
    // For example, "1.5;2;30;kV;V;" splits into six pieces and all five fields read, but "1.5;2"
    // gives two pieces, so k 0 reads 1.5 and k 1 reads empty.
    return k < pieces.size() - 1 ? pieces[k] : QString();
}

XmlNode parseReply(XmlDocument &document, const QString &reply)
{
    // XmlDocument's declaration is prefixed so the reply parses as a whole document; a parse
    // failure returns a null node.
    if (!document.parseText(QLatin1String(XmlDocument::declaration()) + reply))
        return XmlNode();
    return document.root();
}

} // namespace

// Maps state 1 (above ErrUp) to red, 2 (above WarUp) to yellow, 3 (below WarDown) to cyan and 4
// (below ErrDown) to blue; any other state gives 0.
quint32 alarmColor(int state)
{
    switch (state) {
    case 1: return 0xFF0000;
    case 2: return 0xFFFF00;
    case 3: return 0x00FFFF;
    case 4: return 0x0000FF;
    default: return 0;
    }
}

MeasurementBoard::MeasurementBoard(DisplayList &list, QObject *parent) : QObject(parent), displayList(list) {}

int MeasurementBoard::rowIndex(const QString &name, const QString &unit1) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].values.name == name && m_rows[i].values.unit1 == unit1)
            return i;
    return -1;
}

void MeasurementBoard::applyMeasurementMasks(quint64 msr, quint64 calc)
{
    // Rows are dropped only when some exist and a mask changed, so the first poll just records its
    // masks.
    if (!m_rows.isEmpty() && (msr != MsrMask || calc != CalcMask))
        removeMeasurementRows();
    MsrMask = msr;
    CalcMask = calc;
}

void MeasurementBoard::applyCheckMask(quint64 mask)
{
    if (!m_checks.isEmpty() && mask != CheckMask)
        removeCheckRows();
    CheckMask = mask;
}

void MeasurementBoard::UpdateMeasurementRow(const RowValues &values)
{
    const int i = rowIndex(values.name, values.unit1);
    if (i >= 0) {
        MeasurementRow &row = m_rows[i];
        // Only the values are replaced; the row's visibility, colour and limits stay as the user
        // set them.
        row.values.primary = values.primary;
        row.values.secondary = values.secondary;
        row.values.angle = values.angle;
        row.values.unit2 = values.unit2;
        CheckLimits(i);
        Q_EMIT valuesChanged();
        return;
    }
    MeasurementRow row;
    row.values = values;
    // entry creates the display-list entry for a new quantity, so every quantity shown ends up in
    // the list.
    const TColorCheck &entry = displayList.entry(values.name, values.unit1, background);
    row.visible = entry.visible;
    row.vectorChecked = entry.check;
    row.color = entry.color;
    row.alarms = entry.alarms;
    m_rows.append(row); // the first value is not checked against the limits
    // Appending shifts the numbering of visible rows, hence rowsChanged rather than valuesChanged.
    renumber();
    Q_EMIT rowsChanged();
}

void MeasurementBoard::UpdateCheckRow(const QString &name, const QString &value)
{
    for (CheckRow &row : m_checks)
        if (row.name == name) {
            row.value = value;
            Q_EMIT valuesChanged();
            return;
        }
    // New check names are appended in reply order.
    m_checks.append(CheckRow{name, value});
    Q_EMIT checksChanged();
}

bool MeasurementBoard::readMeasurementReply(const QString &reply)
{
    XmlDocument document;
    const XmlNode root = parseReply(document, reply);
    if (root.isNull())
        return false;
    bool accepted = false;
    // The masks are applied only once both msrBmask and calcBmask have been seen, in either order.
    bool msrSeen = false, calcSeen = false;
    quint64 msr = 0, calc = 0;
    for (const XmlItem &item : root.items()) {
        // accepted is reset for every item, so the return value tells only whether the last item
        // was taken.
        accepted = false;
        if (item.name == QLatin1String("msrBmask") || item.name == QLatin1String("calcBmask")) {
            const bool measured = item.name == QLatin1String("msrBmask");
            (measured ? msr : calc) = msrvalue::parseMask(itemText(item));
            (measured ? msrSeen : calcSeen) = true;
            if (msrSeen && calcSeen)
                applyMeasurementMasks(msr, calc);
            accepted = true;
        } else if (item.name == QLatin1String("S") && !item.isAttribute) {
            RowValues values;
            bool named = false, listed = false;
            QStringList pieces;
            for (const XmlItem &field : item.node.items()) {
                if (field.name == QLatin1String("name")) {
                    values.name = itemText(field);
                    named = true;
                } else if (field.name == QLatin1String("L")) {
                    pieces = itemText(field).split(QLatin1Char(';'));
                    listed = true;
                }
            }
            // An S element without both a name and an L list is skipped and leaves accepted false.
            if (!named || !listed)
                continue;
            // The L pieces are, in order, primary;secondary;angle;unit1;unit2.
            values.primary = listItem(pieces, 0);
            values.secondary = listItem(pieces, 1);
            values.angle = listItem(pieces, 2);
            values.unit1 = listItem(pieces, 3);
            values.unit2 = listItem(pieces, 4);
            UpdateMeasurementRow(values);
            accepted = true;
        }
    }
    return accepted;
}

bool MeasurementBoard::readCheckReply(const QString &reply)
{
    XmlDocument document;
    const XmlNode root = parseReply(document, reply);
    if (root.isNull())
        return false;
    for (const XmlItem &item : root.items()) {
        if (item.name == QLatin1String("bmask")) {
            applyCheckMask(msrvalue::parseMask(itemText(item)));
            continue;
        }
        // Any item other than bmask or a non-empty S element rejects the rest of the reply; rows
        // updated before it keep their new values.
        if (item.name != QLatin1String("S") || item.isAttribute || item.node.items().isEmpty())
            return false;
        // Fields are matched by name in any order. bits is clamped to 0 to 64 and pr to 0 to 9,
        // and a non-number reads as 0.
        TCtrMask check;
        QString raw;
        for (const XmlItem &field : item.node.items()) {
            const QString &n = field.name;
            const QString text = itemText(field);
            if (n == QLatin1String("name"))
                check.name = text.trimmed();
            else if (n == QLatin1String("type"))
                check.type = text;
            else if (n == QLatin1String("V"))
                raw = text;
            else if (n == QLatin1String("bits"))
                check.bits = quint16(qBound(0, text.toInt(), 64));
            else if (n == QLatin1String("LSBFirst"))
                check.LSBFirst = quint16(text.toUShort());
            else if (n == QLatin1String("pr"))
                check.pr = quint16(qBound(0, text.toInt(), 9));
            else if (n == QLatin1String("L"))
                check.L = text;
        }
        // An unknown check type rejects the reply at that item.
        if (!msrvalue::isKnownCheckType(check.type))
            return false;
        UpdateCheckRow(check.name, msrvalue::checkText(check, raw));
    }
    return true;
}

void MeasurementBoard::removeMeasurementRows()
{
    m_rows.clear();
    Q_EMIT rowsChanged();
}

void MeasurementBoard::removeCheckRows()
{
    m_checks.clear();
    // The device clock is cleared together with the check rows.
    clockDate.clear();
    clockTime.clear();
    Q_EMIT checksChanged();
}

void MeasurementBoard::clear()
{
    removeMeasurementRows();
    removeCheckRows();
    // With the masks at zero and no rows left, the next poll's masks are only recorded.
    MsrMask = CalcMask = CheckMask = 0;
}

void MeasurementBoard::ShowDeviceTime(const QString &date, const QString &time)
{
    clockDate = date;
    clockTime = time;
    Q_EMIT clockChanged();
}

void MeasurementBoard::setState(MeasurementRow &row, int state)
{
    row.alarmState = state;
    row.white = false;
    row.inAlarm = state != 0;
    if (state == 0)
        row.acknowledged = false; // an acknowledged row stays so while it stays in any alarm
}

void MeasurementBoard::CheckLimits(int i)
{
    MeasurementRow &row = m_rows[i];
    const AlarmLimits &a = row.alarms;
    double x = 0;
    int state = 0;
    if (msrvalue::limitValue(row.values.primary, &x)) { // a value that is not a number raises no alarm
        // Upper limits are tested before lower ones and error before warning. With the defaults 3,
        // 2, 1, 0 and all checks on, 3.5 gives 1, 2.5 gives 2 and 0.5 gives 3.
        if ((a.mask & CheckErrUp) && x > a.ErrUp())
            state = 1;
        else if ((a.mask & CheckWarUp) && x > a.WarUp())
            state = 2;
        else if ((a.mask & CheckErrDown) && x < a.ErrDown())
            state = 4;
        else if ((a.mask & CheckWarDown) && x < a.WarDown())
            state = 3;
    }
    // setState also resets the blink phase, so a row that changes state starts its blink from the
    // alarm colour.
    setState(row, state);
}

QString MeasurementBoard::BlinkAlarms()
{
    QString sound;
    bool changed = false;
    for (MeasurementRow &row : m_rows) {
        if (!row.inAlarm)
            continue;
        // An unacknowledged row turns white on one tick and back on the next, and its sound is
        // picked on the way back.
        if (row.white) {
            row.white = false;
            changed = true;
            // Only the first sounding row in list order chooses the sound. alarmState is 1 to 4
            // here because inAlarm is set only for a nonzero state, so the index is 0 to 3.
            if ((row.alarms.mask & AlarmSound) && sound.isEmpty())
                sound = row.alarms.sound[row.alarmState - 1];
        } else if (!row.acknowledged) {
            row.white = true;
            changed = true;
        }
    }
    if (changed)
        Q_EMIT valuesChanged();
    return sound;
}

void MeasurementBoard::acknowledge()
{
    for (MeasurementRow &row : m_rows)
        if (row.inAlarm) {
            row.acknowledged = true;
            row.white = false;
        }
    Q_EMIT valuesChanged();
}

bool MeasurementBoard::acknowledgeEnabled() const
{
    for (const MeasurementRow &row : m_rows)
        if (row.inAlarm)
            return true;
    return false;
}

void MeasurementBoard::alarmEditorOpened(int row)
{
    m_rows[row].acknowledged = false;
}

void MeasurementBoard::setAlarms(int i, const AlarmLimits &alarms)
{
    MeasurementRow &row = m_rows[i];
    // The alarm is cleared before the new limits take effect; the row is checked again only when
    // its next value arrives.
    setState(row, 0);
    row.alarms = alarms;
    // The limits go to the display-list entry as well, so a row rebuilt later gets them back.
    displayList.entry(row.values.name, row.values.unit1, background).alarms = alarms;
    Q_EMIT valuesChanged();
}

void MeasurementBoard::setVisibility(const QList<bool> &visible)
{
    // Rows or flags beyond the shorter of the two lists are left unchanged.
    for (int i = 0; i < m_rows.size() && i < visible.size(); ++i) {
        m_rows[i].visible = visible[i];
        displayList.entry(m_rows[i].values.name, m_rows[i].values.unit1, background).visible = visible[i];
    }
    renumber();
    Q_EMIT rowsChanged();
}

void MeasurementBoard::setVectorChecked(int i, bool checked)
{
    m_rows[i].vectorChecked = checked;
    displayList.entry(m_rows[i].values.name, m_rows[i].values.unit1, background).check = checked;
    Q_EMIT valuesChanged();
}

void MeasurementBoard::setAllVectorChecked(bool checked)
{
    for (int i = 0; i < m_rows.size(); ++i)
        setVectorChecked(i, checked);
}

void MeasurementBoard::setColor(int i, quint32 color)
{
    m_rows[i].color = color;
    displayList.entry(m_rows[i].values.name, m_rows[i].values.unit1, background).color = color;
    Q_EMIT valuesChanged();
}

void MeasurementBoard::renumber()
{
    int n = 0;
    // For example, rows that are visible, hidden, visible get the numbers 1, 0, 2.
    for (MeasurementRow &row : m_rows)
        row.number = row.visible ? ++n : 0;
}
