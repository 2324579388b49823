/*
 * Holds the event list as day groups and shows it to views as a two-level item model. Each Day is
 * allocated separately, so its address can serve as the internal pointer of its event indexes. A
 * day index carries a null pointer and an event index carries its Day, which is how dayOf tells
 * the two levels apart. Storage is oldest first while rows are newest first; rowOf maps a day
 * number to a row and a row back to a number. m_count follows every append, replace, clear and
 * removal.
 */
#include "events/eventlist.h"

#include <QTime>

namespace {

const QDate kEpoch(1970, 1, 1);

// Blanks up to the column (nothing is cut: a long part pushes the rest right).
void padTo(QString &line, int column)
{
    if (line.size() < column)
        line += QString(column - line.size(), QLatin1Char(' '));
}

} // namespace

QDate TLogData::date() const
{
    // Whole days since the epoch, with no time zone: seconds 86400 to 172799 fall on 02.01.1970.
    return kEpoch.addDays(seconds() / 86400);
}

bool isEventSeconds(const QString &sec)
{
    // More than ten digits can never fit in 32 bits. Ten digits still can overflow, so the value
    // is checked too: "4294967295" passes and "4294967296" fails. Leading zeros are accepted.
    if (sec.isEmpty() || sec.size() > 10)
        return false;
    for (const QChar c : sec) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return sec.toULongLong() <= 0xFFFFFFFFull;
}

QString eventDateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString eventTimeText(quint32 seconds)
{
    // Only the time of day is kept: 90061 seconds leave 3661, which shows as 01:01:01.
    return QTime(0, 0).addSecs(int(seconds % 86400)).toString(QStringLiteral("hh:mm:ss"));
}

QString EventLine(const TLogData &e)
{
    // The time takes 8 characters, then a dot and three msec digits, then five blanks, so the name
    // always starts at column 17. The parameters start at 32, the state at 64 and the priority at
    // 77, unless a longer part pushes them right.
    QString line = eventTimeText(e.seconds()) + QLatin1Char('.') +
                   QStringLiteral("%1").arg(e.msec, 3, 10, QLatin1Char('0')) + QStringLiteral("     ") + e.name;
    padTo(line, 32);
    line += e.prm1 + QLatin1Char(' ') + e.prm2;
    padTo(line, 64);
    line += e.act;
    padTo(line, 77);
    return line + e.lvl;
}

EventList::EventList(QObject *parent) : QAbstractItemModel(parent) {}
EventList::~EventList() = default;

void EventList::AppendEvent(const TLogData &event)
{
    const QDate date = event.date();
    // Only the newest group's date is compared, so an event dated earlier than that group starts a
    // new group with a date that already occurs.
    if (m_days.empty() || m_days.back()->date != date) {
        // A new day appears as top-level row 0, because the newest day is shown first.
        beginInsertRows(QModelIndex(), 0, 0);
        m_days.push_back(std::make_unique<Day>(Day{date, {}}));
        endInsertRows();
    }
    const QModelIndex top = dayIndex(dayCount() - 1);
    // The event is inserted as row 0 of its day, because that day's events are shown newest first.
    beginInsertRows(top, 0, 0);
    m_days.back()->events.append(event);
    ++m_count;
    endInsertRows();
    // The day row changes too, since its line shows the day's event count.
    Q_EMIT dataChanged(top, top);
}

void EventList::replaceEvents(const QList<TLogData> &events)
{
    beginResetModel();
    // Uses the same grouping rule as AppendEvent, but the view gets a single reset instead of one
    // insertion per event.
    m_days.clear();
    m_count = 0;
    for (const TLogData &e : events) {
        const QDate date = e.date();
        if (m_days.empty() || m_days.back()->date != date)
            m_days.push_back(std::make_unique<Day>(Day{date, {}}));
        m_days.back()->events.append(e);
        ++m_count;
    }
    endResetModel();
}

void EventList::ClearEventList()
{
    beginResetModel();
    m_days.clear();
    m_count = 0;
    endResetModel();
    Unsaved = false;
    m_deviceName.clear();
}

int EventList::RemoveDay(const QDate &date)
{
    int removed = 0;
    // Walks from the newest day backwards, so an erase never shifts a number still to be visited.
    // Every group with the date goes, including repeated groups.
    for (int number = dayCount() - 1; number >= 0; --number) {
        if (m_days[size_t(number)]->date != date)
            continue;
        // The row is taken before the erase, while dayCount still includes the day.
        beginRemoveRows(QModelIndex(), rowOf(number), rowOf(number));
        removed += int(m_days[size_t(number)]->events.size());
        m_days.erase(m_days.begin() + number);
        endRemoveRows();
    }
    m_count -= removed;
    return removed;
}

QList<TLogData> EventList::events() const
{
    QList<TLogData> out;
    out.reserve(m_count);
    for (const auto &d : m_days)
        out += d->events;
    return out;
}

QModelIndex EventList::dayIndex(int number) const
{
    // A day index carries a null internal pointer; dayOf relies on that to tell day rows from
    // event rows.
    return number >= 0 && number < dayCount() ? createIndex(rowOf(number), 0, nullptr) : QModelIndex();
}

QDate EventList::dateAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    if (Day *d = dayOf(index))
        return d->date;
    // For a day row, rowOf turns the row back into a storage number; for example, with 3 days, row
    // 0 is number 2.
    return m_days[size_t(rowOf(index.row()))]->date;
}

QString EventList::dayLine(int number) const
{
    const Day &d = day(number);
    return eventDateText(d.date) + QStringLiteral(" (%1)").arg(d.events.size());
}

EventList::Day *EventList::dayOf(const QModelIndex &index) const
{
    return static_cast<Day *>(index.internalPointer());
}

int EventList::numberOf(const Day *day) const
{
    // Returns -1 when the Day is no longer held, and dayIndex then gives an invalid parent.
    for (int n = dayCount() - 1; n >= 0; --n) {
        if (m_days[size_t(n)].get() == day)
            return n;
    }
    return -1;
}

QModelIndex EventList::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < dayCount() ? createIndex(row, 0, nullptr) : QModelIndex();
    // Event rows are leaves, so a parent that is an event has no children.
    if (dayOf(parent) || parent.row() >= dayCount())
        return {};
    Day *d = m_days[size_t(rowOf(parent.row()))].get();
    // An event index carries its Day, so that parent() can find the day again through numberOf.
    return row < d->events.size() ? createIndex(row, 0, d) : QModelIndex();
}

QModelIndex EventList::parent(const QModelIndex &child) const
{
    const Day *d = child.isValid() ? dayOf(child) : nullptr;
    return d ? dayIndex(numberOf(d)) : QModelIndex();
}

int EventList::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return dayCount();
    if (dayOf(parent) || parent.row() >= dayCount())
        return 0;
    return int(m_days[size_t(rowOf(parent.row()))]->events.size());
}

int EventList::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant EventList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const Day *d = dayOf(index);
    if (!d)
        return dayLine(rowOf(index.row()));
    const qsizetype n = d->events.size();
    // Rows are reversed within a day: with 5 events, row 0 shows at(4), the newest.
    return index.row() < n ? EventLine(d->events.at(n - 1 - index.row())) : QVariant();
}
