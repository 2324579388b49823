/*
 * Turns a device time, given as whole seconds plus milliseconds, into the list key, the base of
 * file names and the time fields of both configuration file forms, and reads either form back into
 * the list key. Each formatter goes through moment, which reads the seconds as UTC so the clock
 * shown is exactly the device's, and through millis for the three-digit fraction.
 */
#include "recorder/recordtime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace recordtime {

namespace {

QDateTime moment(quint32 sec)
{
    return QDateTime::fromSecsSinceEpoch(qint64(sec), QTimeZone::utc());
}

QString millis(int ms)
{
    // Clamped to 0..999 and zero-padded: 7 gives "007", and 1500 gives "999".
    return QStringLiteral("%1").arg(qBound(0, ms, 999), 3, 10, QLatin1Char('0'));
}

} // namespace

QString listText(quint32 sec, int ms)
{
    return moment(sec).toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss.")) + millis(ms);
}

QString baseName(quint32 sec, int ms)
{
    return moment(sec).toString(QStringLiteral("ddMMyyyy_HHmmss")) + millis(ms);
}

QString comtrade1991(quint32 sec, int ms)
{
    // The three zeros extend the milliseconds to the six-digit microsecond field.
    return moment(sec).toString(QStringLiteral("MM/dd/yy,HH:mm:ss.")) + millis(ms) + QStringLiteral("000");
}

QString comtrade2013(quint32 sec, int ms)
{
    return moment(sec).toString(QStringLiteral("dd/MM/yyyy,HH:mm:ss.")) + millis(ms) + QStringLiteral("000");
}

QString listTextFromComtrade(const QString &line)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d\d)/(\d\d)/(\d\d|\d\d\d\d),\s*(\d\d):(\d\d):(\d\d)\.(\d\d\d)\d*\s*$)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return {};
    // "07/15/24,10:20:30.123456" has a two-digit year, so it reads month first and becomes
    // "15.07.2024  10:20:30.123"; "15/07/2024,10:20:30.123456" gives the same text. Digits after
    // the milliseconds are dropped, and fewer than three fraction digits fail to match.
    const bool old = m.captured(3).size() == 2; // 1991: month first, two-digit year in 2000..2099
    const QString day = old ? m.captured(2) : m.captured(1);
    const QString month = old ? m.captured(1) : m.captured(2);
    const QString year = old ? QStringLiteral("20") + m.captured(3) : m.captured(3);
    // Impossible dates such as 31 February, and hours, minutes or seconds out of range, give an
    // empty text even when the pattern matched.
    if (!QDate(year.toInt(), month.toInt(), day.toInt()).isValid() || m.captured(4).toInt() > 23 ||
        m.captured(5).toInt() > 59 || m.captured(6).toInt() > 59)
        return {};
    return QStringLiteral("%1.%2.%3  %4:%5:%6.%7")
        .arg(day, month, year, m.captured(4), m.captured(5), m.captured(6), m.captured(7));
}

} // namespace recordtime
