#pragma once
// Events for the model tests: a day is given as yyyy-MM-dd, a time as seconds
// of that day.
#include "events/eventlist.h"

#include <QDate>

namespace eventfixture {

inline QString secondsOf(const QDate &day, int secondOfDay)
{
    return QString::number(qint64(QDate(1970, 1, 1).daysTo(day)) * 86400 + secondOfDay);
}

inline TLogData logEvent(const QDate &day, int secondOfDay, const QString &name = QStringLiteral("Событие"),
                      quint16 msec = 0, quint16 idx = 0)
{
    TLogData e;
    e.sec = secondsOf(day, secondOfDay);
    e.msec = msec;
    e.idx = idx;
    e.name = name;
    e.act = QStringLiteral("Сраб.");
    e.lvl = QStringLiteral("Инф.");
    return e;
}

} // namespace eventfixture
