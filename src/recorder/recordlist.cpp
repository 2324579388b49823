/*
 * Keeps one row per record, keyed by its time text, and merges two sources into it:
 * AddDeviceRecord adds the records the device lists, and addStoredRecord adds records found on
 * disk. Each row's state is one of the recordstatus texts, which later calls compare against by
 * value. m_listedCount and each row's listedAt keep the device's own listing order, and clear
 * resets them. Every change to the rows is paired with the model's insert, reset or dataChanged
 * notifications, so attached views stay in step.
 */
#include "recorder/recordlist.h"

#include "recorder/recordtime.h"

namespace recordstatus {
// AddDeviceRecord and nextNew compare statuses against these exact texts, so changing a text here
// changes which rows those calls match.
QString fresh() { return QStringLiteral("Новая"); }
QString read() { return QStringLiteral("Считана"); }
QString stored() { return QStringLiteral("На диске"); }
QString deleted() { return QStringLiteral("Удалена из устройства"); }
QString partial() { return QStringLiteral("Считана частично"); }
QString storedPartial() { return QStringLiteral("На диске (частично)"); }
} // namespace recordstatus

int RecordList::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString RecordList::header(int column)
{
    static const char *const headers[ColumnCount] = {
        "  N", " Дата и время записи", " Причина пуска", " Cтатус", " Имя файла", " Устройство", " Объект",
        " Подстанция", " Присоединение"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(headers[column]) : QString();
}

int RecordList::columnWidth(int column)
{
    static const int widths[ColumnCount] = {30, 180, 100, 130, 145, 100, 100, 100, 100};
    return column >= 0 && column < ColumnCount ? widths[column] : 0;
}

QString RecordList::cell(int index, int column) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const RecordRow &r = m_rows[index];
    switch (column) {
    // Numbers are 1-based and right-aligned to four characters: row 0 gives "   1" and row 9 gives
    // "  10".
    case ColNumber: return (QLatin1Char(' ') + QString::number(index + 1)).rightJustified(4);
    case ColTime: return r.timeText;
    case ColReason: return r.reason;
    case ColStatus: return r.status;
    case ColFile: return r.fileName;
    case ColDevice: return r.device;
    case ColObject: return r.object;
    case ColSubstation: return r.substation;
    case ColConnection: return r.connection;
    default: return {};
    }
}

QVariant RecordList::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cell(index.row(), index.column());
}

QVariant RecordList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return header(section);
}

// The first row with that exact text wins; -1 when none has it.
int RecordList::find(const QString &timeText) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].timeText == timeText)
            return i;
    return -1;
}

void RecordList::clear()
{
    beginResetModel();
    m_rows.clear();
    // The next listing then numbers device records from 0 again.
    m_listedCount = 0;
    endResetModel();
}

int RecordList::deviceRow(int n) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).listed && m_rows.at(i).listedAt == n)
            return i;
    return -1;
}

void RecordList::AddDeviceRecord(quint32 sec, int ms, const QString &reason)
{
    const QString time = recordtime::listText(sec, ms);
    int index = -1;
    // Only a row not yet listed since the clear can absorb the record, so a disk row merges with
    // it, while a second device record with the same time text gets its own row.
    for (int i = 0; i < m_rows.size() && index < 0; ++i)
        if (m_rows[i].timeText == time && !m_rows[i].listed)
            index = i;
    if (index < 0) {
        index = int(m_rows.size());
        beginInsertRows(QModelIndex(), index, index);
        RecordRow row;
        row.timeText = time;
        row.status = recordstatus::fresh();
        m_rows.append(row);
        endInsertRows();
    }
    RecordRow &r = m_rows[index];
    // A disk row that the device lists again moves back to the matching read status; any other
    // status, such as "Новая", stays as it is.
    if (r.status == recordstatus::stored())
        r.status = recordstatus::read();
    else if (r.status == recordstatus::storedPartial())
        r.status = recordstatus::partial();
    r.onDevice = r.listed = true;
    // Arrival order: the third record listed gets 2, which is what deviceRow(2) finds.
    r.listedAt = m_listedCount++;
    r.sec = sec;
    r.ms = ms;
    r.reason = reason;
    rowChanged(index);
}

void RecordList::addStoredRecord(const RecordRow &row)
{
    // A disk record whose time text already has a row, whether listed or stored, is dropped.
    if (find(row.timeText) >= 0)
        return;
    const int index = int(m_rows.size());
    beginInsertRows(QModelIndex(), index, index);
    m_rows.append(row);
    endInsertRows();
}

void RecordList::markStored(int index, const QString &fileName, const QString &device, const DevicePlace &place,
                            bool complete)
{
    if (index < 0 || index >= m_rows.size())
        return;
    RecordRow &r = m_rows[index];
    // Storing sets the read or partial status, not "На диске".
    r.status = complete ? recordstatus::read() : recordstatus::partial();
    r.fileName = fileName;
    r.device = device;
    r.object = place.object;
    r.substation = place.substation;
    r.connection = place.connection;
    rowChanged(index);
}

void RecordList::setStatus(int index, const QString &status)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].status = status;
    rowChanged(index);
}

void RecordList::markAllDeleted()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i].status = recordstatus::deleted();
        m_rows[i].onDevice = false;
    }
    // One dataChanged spans the whole table, and none is emitted when the table is empty; the
    // listed flags are left as they are.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

int RecordList::nextNew(int from) const
{
    // A negative start is treated as 0.
    for (int i = qMax(0, from); i < m_rows.size(); ++i)
        if (m_rows[i].status == recordstatus::fresh())
            return i;
    return -1;
}

void RecordList::rowChanged(int index)
{
    Q_EMIT dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
}
