/*
 * Splits one request line of the text protocol into tokens and answers it from the device's
 * settings, measurements, event log and recorder. handle looks up the first token in a table of
 * handlers built once. Each handler returns reply text, which is encoded in cp1251 with a newline
 * appended. GETSMPLS bypasses the table, and its reply bytes pass unchanged. Commands that change
 * the device check their number arguments first and then the access flag that GETID sets.
 */
#include "textprotocol.h"

#include "device.h"
#include "xmlutil.h"
#include "common/codec.h"
#include "common/numbers.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace textprotocol {

// Splits on spaces outside double quotes and drops the quotes: SETSSTR 1 0 5 "A B" gives five
// tokens, the last one being A B. Runs of spaces give no empty tokens, while a pair of quotes with
// nothing between them gives one empty token.
QStringList tokens(const QString &line)
{
    QStringList out;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        out << current;
    return out;
}

namespace {

using Args = QStringList;
using Handler = std::function<QString(Device &, const Args &)>;

const QString kError = QStringLiteral("ERROR");
const QString kDenied = QStringLiteral("ERROR ACCESS DENIED");
const QString kBusy = QStringLiteral("Busy");

// Parses through numbers::parseInt; out is written even when the text is not a number.
bool number(const QString &text, qint64 *out)
{
    bool ok = false;
    *out = numbers::parseInt(text, &ok);
    return ok;
}

// Arguments 1..n as whole numbers; false when any is missing or not a number.
bool numbersAt(const Args &a, int count, QList<qint64> *out)
{
    // Token 0 is the command, so count numbers need count + 1 tokens; any tokens beyond them are
    // not checked.
    if (a.size() < count + 1)
        return false;
    for (int i = 1; i <= count; ++i) {
        qint64 v = 0;
        if (!number(a[i], &v))
            return false;
        out->append(v);
    }
    return true;
}

QString identify(Device &d, const Args &a)
{
    // With a password argument, checkPassword decides. Without one, access is granted only when
    // the device has no password.
    if (a.size() > 1)
        d.checkPassword(a[1]);
    else
        d.access = d.password.isEmpty();
    // The reply is the device name followed by <1> or <0>.
    return QStringLiteral("%1<%2>").arg(d.name).arg(d.access ? 1 : 0);
}

QString info(Device &d, const Args &)
{
    QString out = QStringLiteral("<INFO><VariantOKS>1</VariantOKS>");
    // The keys come in this fixed order, and each value is escaped for XML.
    for (const char *key : {"OrderCode", "SerialNmbr", "VersionFW", "Object", "Substation", "Connection", "ModBusAddr"})
        out += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(key), xmlutil::escape(d.infoValue(QLatin1String(key))));
    return out + QStringLiteral("</INFO>");
}

QString setting(Device &d, const Args &a, SettingsStore::Command command)
{
    QList<qint64> n;
    // The tokens are the command, the menu index, a second number, the setting id and then the
    // values, so at least one value is required. A malformed request gets ERROR before access is
    // checked.
    if (!numbersAt(a, 3, &n) || a.size() < 5)
        return kError;
    if (!d.access)
        return kDenied;
    return d.settings.setFromText(command, int(n[0]), uint32_t(n[2]), a.mid(4));
}

QString subItems(Device &d, const Args &a)
{
    QList<qint64> n;
    if (!numbersAt(a, 2, &n))
        return kError;
    return d.settings.subItemsReply(int(n[0]), int(n[1])).value_or(kError);
}

QString save(Device &d, const Args &)
{
    if (!d.access)
        return kDenied;
    // Commits the working settings and records a settings-change event.
    d.settings.commit();
    d.logEvent(QStringLiteral("Изменение уставок"));
    return QStringLiteral("OK");
}

QString timeSet(Device &d, const Args &a)
{
    QList<qint64> n;
    // The time must fit in an unsigned 32-bit value.
    if (!numbersAt(a, 1, &n) || n[0] < 0 || n[0] > 0xFFFFFFFFLL)
        return kError;
    if (!d.access)
        return kDenied;
    d.setTime(n[0]);
    return QStringLiteral("OK");
}

QString eventCount(Device &d, const Args &a)
{
    QList<qint64> n;
    if (!numbersAt(a, 6, &n))
        return kError;
    // Each key is built from three numbers, six numbers in all.
    return d.events.countReply(EventLog::key(uint32_t(n[0]), uint32_t(n[1]), uint32_t(n[2])),
                               EventLog::key(uint32_t(n[3]), uint32_t(n[4]), uint32_t(n[5])));
}

QString eventPage(Device &d, const Args &a)
{
    QList<qint64> n;
    // A count below 1 is refused.
    if (!numbersAt(a, 4, &n) || n[3] < 1)
        return kError;
    // Pages hold at most twenty events, as the configurator asks for them.
    return d.events.pageReply(EventLog::key(uint32_t(n[0]), uint32_t(n[1]), uint32_t(n[2])), int(qMin<qint64>(n[3], 20)));
}

QString deleteDay(Device &d, const Args &a)
{
    QList<qint64> n;
    if (!numbersAt(a, 1, &n))
        return kError;
    if (!d.access)
        return kDenied;
    // The reply is NONE when nothing was deleted for that day.
    return d.events.deleteDay(uint32_t(n[0])) > 0 ? QStringLiteral("OK") : QStringLiteral("NONE");
}

QString deleteAll(Device &d, const Args &)
{
    if (!d.access)
        return kDenied;
    d.events.clear();
    return QStringLiteral("OK");
}

QString recStart(Device &d, const Args &)
{
    if (!d.access)
        return kDenied;
    // When takeBusy reports true, the reply is Busy and the recorder is left alone; access has
    // already been checked at this point.
    if (d.recorder.takeBusy())
        return kBusy;
    const int64_t ms = d.nowMs();
    d.recorder.start(uint32_t(ms / 1000), uint16_t(ms % 1000));
    return QStringLiteral("OK");
}

QString recClear(Device &d, const Args &)
{
    if (!d.access)
        return kDenied;
    if (d.recorder.takeBusy())
        return kBusy;
    d.recorder.clear();
    return QStringLiteral("OK");
}

QString recList(Device &d, const Args &)
{
    // Reading the recording list needs no access.
    return d.recorder.takeBusy() ? kBusy : d.recorder.listReply();
}

QString recConfig(Device &d, const Args &a)
{
    QList<qint64> n;
    if (!numbersAt(a, 2, &n))
        return kError;
    if (d.recorder.takeBusy())
        return kBusy;
    return d.recorder.selectReply(uint32_t(n[0]), uint32_t(n[1])).value_or(QStringLiteral("NONE"));
}

QString recChannel(Device &d, const Args &a)
{
    QList<qint64> n;
    if (!numbersAt(a, 1, &n))
        return kError;
    if (d.recorder.takeBusy())
        return kBusy;
    return d.recorder.channelReply(int(n[0])).value_or(kError);
}

const QHash<QString, Handler> &handlers()
{
    // Built on the first call and shared afterwards; C++ initializes a function-local static only
    // once, even with several threads.
    static const QHash<QString, Handler> table = {
        {QStringLiteral("GETID"), identify},
        {QStringLiteral("GETINFO"), info},
        {QStringLiteral("GETDESCSEL"), [](Device &d, const Args &) { return d.settings.descSelReply(); }},
        {QStringLiteral("GETANALOGSEL"), [](Device &d, const Args &) { return d.settings.analogSelReply(); }},
        {QStringLiteral("GETMAIN"), [](Device &d, const Args &) { return d.settings.mainReply(); }},
        {QStringLiteral("GETSUBITEMS"), subItems},
        {QStringLiteral("SETSVAL"), [](Device &d, const Args &a) { return setting(d, a, SettingsStore::Command::Value); }},
        {QStringLiteral("SETSSTR"), [](Device &d, const Args &a) { return setting(d, a, SettingsStore::Command::String); }},
        {QStringLiteral("SETPHASES"), [](Device &d, const Args &a) { return setting(d, a, SettingsStore::Command::Phases); }},
        {QStringLiteral("SAVE"), save},
        {QStringLiteral("GETALLMSR"), [](Device &d, const Args &) { return d.measurements.allMsrReply(); }},
        {QStringLiteral("GETALLCHECK"), [](Device &d, const Args &) { return d.measurements.allCheckReply(); }},
        {QStringLiteral("GETMSR"), [](Device &d, const Args &) { return d.measurements.msrReply(); }},
        {QStringLiteral("GETCHECK"), [](Device &d, const Args &) { return d.measurements.checkReply(); }},
        {QStringLiteral("TIMEGET"), [](Device &d, const Args &) {
             return QStringLiteral("<time>%1</time>").arg(d.nowMs() / 1000);
         }},
        {QStringLiteral("TIMESET"), timeSet},
        {QStringLiteral("GETEVENTLOGDSCR"), [](Device &d, const Args &) { return d.events.descriptionReply(); }},
        {QStringLiteral("GETEVENTSQTY"), eventCount},
        {QStringLiteral("GETEVENTS"), eventPage},
        {QStringLiteral("DELDATEEVENTS"), deleteDay},
        {QStringLiteral("DELALLEVENTS"), deleteAll},
        {QStringLiteral("REGSTART"), recStart},
        {QStringLiteral("REGCLEARALL"), recClear},
        {QStringLiteral("GETRECLIST"), recList},
        {QStringLiteral("GETRECCFG"), recConfig},
        {QStringLiteral("GETCHANNELINFO"), recChannel},
    };
    return table;
}

// GETSMPLS replies with the recorder's bytes as they are, with no cp1251 encoding and no newline
// added.
Reply samples(Device &d, const Args &a)
{
    QList<qint64> n;
    Reply r;
    if (!numbersAt(a, 2, &n))
        r.bytes = "ERROR\n";
    else
        r.bytes = d.recorder.samplesReply(int(std::clamp<qint64>(n[0], -1, 1 << 30)), int(std::clamp<qint64>(n[1], 0, 1 << 20)));
    return r;
}

} // namespace

Reply handle(Device &device, const QString &line)
{
    const QStringList args = tokens(line);
    Reply reply;
    // An empty line, or one made only of spaces, gets ERROR.
    if (args.isEmpty()) {
        reply.bytes = "ERROR\n";
        return reply;
    }
    if (args[0] == QLatin1String("GETSMPLS"))
        return samples(device, args);
    const auto it = handlers().constFind(args[0]);
    // An unknown command gets ERROR.
    const QString text = it == handlers().constEnd() ? kError : (*it)(device, args);
    // Only GETID replies are flagged as identification.
    reply.identify = args[0] == QLatin1String("GETID");
    reply.bytes = cp1251::encode(text) + '\n';
    return reply;
}

} // namespace textprotocol
