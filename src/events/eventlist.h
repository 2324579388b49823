#pragma once
// The event list: the events read from the device or from a file, grouped by
// day (a new group starts whenever an event's date differs from the newest
// group's), oldest first inside. As an item model it shows the days newest
// first, each with its count, and under each day its events newest first, one
// fixed-width line each. Every event is kept: no day is capped.
#include <QAbstractItemModel>
#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One event, its state and priority already decoded to text.
struct TLogData
{
    QString sec;      // decimal seconds since 1970-01-01 00:00:00, device time, as received
    quint16 msec = 0;
    quint16 idx = 0;  // orders the events of one time stamp
    QString act;
    QString lvl;
    QString name;
    QString prm1;
    QString prm2;

    bool operator==(const TLogData &) const = default;

    quint32 seconds() const { return sec.toUInt(); }
    QDate date() const;
};

// A seconds text a device command or a file may carry: 1 to 10 decimal
// digits within 32 bits.
bool isEventSeconds(const QString &sec);

// "dd.mm.yyyy" and "hh:nn:ss" of a device time.
QString eventDateText(const QDate &date);
QString eventTimeText(quint32 seconds);
// The line of an event in the view and in the text export.
QString EventLine(const TLogData &event);

class EventList : public QAbstractItemModel
{
    Q_OBJECT
public:
    struct Day
    {
        QDate date;
        QList<TLogData> events; // oldest first
    };

    explicit EventList(QObject *parent = nullptr);
    ~EventList() override;

    // Adds one event after the newest (a new day group when its date differs).
    void AppendEvent(const TLogData &event);
    // Replaces the whole list at once (opening a file): one reset of the view.
    void replaceEvents(const QList<TLogData> &events);
    // Empties the list; Unsaved and the device name go with it.
    void ClearEventList();
    // Removes every event of the date; the count removed.
    int RemoveDay(const QDate &date);

    bool isEmpty() const { return m_days.empty(); }
    int eventCount() const { return m_count; }
    int dayCount() const { return int(m_days.size()); }
    // Days oldest first.
    const Day &day(int number) const { return *m_days[size_t(number)]; }
    // The newest event (the list must not be empty).
    const TLogData &newest() const { return m_days.back()->events.last(); }
    // All events, oldest first, as the files store them.
    QList<TLogData> events() const;

    // The device type the events belong to ("" unknown).
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    // Events read from the device and not saved since.
    bool Unsaved = false;

    // The view: top-level rows are days (row 0 the newest), their children
    // the events (row 0 the newest).
    QModelIndex dayIndex(int number) const;
    // The date of a day line or of an event line (null for an invalid index).
    QDate dateAt(const QModelIndex &index) const;
    // The day line's text: "dd.mm.yyyy (count)".
    QString dayLine(int number) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Day *dayOf(const QModelIndex &index) const;
    int numberOf(const Day *day) const;
    int rowOf(int number) const { return dayCount() - 1 - number; }

    std::vector<std::unique_ptr<Day>> m_days; // oldest first
    int m_count = 0;
    QString m_deviceName;
};
