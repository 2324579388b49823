/*
 * Emulates the event recorder. loadDescription reads the register layout and command codes, and
 * the log keeps events sorted by key. The text protocol gets counts and XML pages. Over Modbus, a
 * holding-register block takes a time window and a command word, and writing the command word runs
 * the command. An input-register block then shows the count in the window and the fields of the
 * event under the cursor. The register calls own no address until loadDescription succeeds,
 * because m_command stays empty until then.
 */
#include "eventlog.h"

#include "xmlutil.h"
#include "common/codec.h"
#include "common/numbers.h"

#include <algorithm>

namespace {

int num(const XmlNode &n, const char *name)
{
    return int(numbers::parseInt(n.attribute(QString::fromLatin1(name))));
}

QStringList items(const QString &text)
{
    // Drops one trailing empty item, so "1;2;" gives two items; empty items in the middle stay.
    QStringList list = text.split(QLatin1Char(';'));
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

} // namespace

bool EventLog::loadDescription(const XmlDocument &document, QString *error)
{
    const XmlNode root = document.root();
    const XmlNode cmd = root.firstChild(QStringLiteral("MBCOMMANDS"));
    const XmlNode data = root.firstChild(QStringLiteral("MBEVENTDATA"));
    if (root.name() != QLatin1String("EVENTLOG") || cmd.isNull() || data.isNull()) {
        *error = QStringLiteral("the event recorder description needs EVENTLOG with MBCOMMANDS and MBEVENTDATA");
        return false;
    }
    // The whole document is kept so that descriptionReply can render it back.
    m_description = document;
    m_cmdBase = num(cmd, "base");
    m_dataBase = num(data, "base");
    for (const XmlNode &u : cmd.children(QStringLiteral("UNIT"))) {
        const QString name = u.attribute(QStringLiteral("name"));
        if (name == QLatin1String("time_from"))
            m_fromOffset = num(u, "offset");
        else if (name == QLatin1String("time_to"))
            m_toOffset = num(u, "offset");
        else if (name == QLatin1String("command")) {
            m_commandOffset = num(u, "offset");
            // V holds the codes and L their labels at the same positions. Extra entries in the
            // longer list are ignored, and so are unknown labels.
            const QStringList v = items(u.attribute(QStringLiteral("V")));
            const QStringList l = items(u.attribute(QStringLiteral("L")));
            for (int i = 0; i < qMin(v.size(), l.size()); ++i) {
                // A code that is not a number converts to 0, which the check below treats as
                // missing.
                const int code = v[i].toInt();
                if (l[i] == QLatin1String("ReadEvent"))
                    m_readCode = code;
                else if (l[i] == QLatin1String("DeleteDate"))
                    m_deleteDayCode = code;
                else if (l[i] == QLatin1String("DeleteAll"))
                    m_deleteAllCode = code;
            }
        }
    }
    for (const XmlNode &u : data.children(QStringLiteral("UNIT"))) {
        const QString name = u.attribute(QStringLiteral("name"));
        const int offset = num(u, "offset"), length = num(u, "length");
        if (name == QLatin1String("event_time"))
            m_timeOffset = offset;
        else if (name == QLatin1String("act"))
            m_actOffset = offset;
        else if (name == QLatin1String("lvl"))
            m_lvlOffset = offset;
        else if (name == QLatin1String("name"))
            m_nameOffset = offset, m_nameLength = length;
        else if (name == QLatin1String("prm1"))
            m_prm1Offset = offset, m_prm1Length = length;
        else if (name == QLatin1String("prm2"))
            m_prm2Offset = offset, m_prm2Length = length;
    }
    // A code of 0 counts as missing, so each of the three commands needs a nonzero code.
    if (!m_readCode || !m_deleteDayCode || !m_deleteAllCode || !layoutValid()) {
        *error = QStringLiteral("the event recorder description has a bad command or record layout");
        return false;
    }
    // The command block spans offsets 0 through the command word, all starting at zero; a
    // non-empty m_command also marks the log as loaded.
    m_command = QList<uint16_t>(m_commandOffset + 1, 0);
    return true;
}

// Every window and field lies inside its block: the command block ends with the
// command word (at most 127 registers), the record takes at most 33 registers
// after the count at register 0. Texts take two characters a register.
bool EventLog::layoutValid() const
{
    // Offset 0 of the record block holds the count, so fields start at 1 and must end within
    // kRecordRegisters.
    const auto inRecord = [](int offset, int registers) {
        return offset >= 1 && registers >= 1 && offset + registers <= kRecordRegisters;
    };
    const auto textInRecord = [&](int offset, int length) {
        // A text of length n takes (n + 1) / 2 registers, so 5 characters take 3; length 0 turns
        // the field off and needs no place.
        return length >= 0 && length <= 2 * kRecordRegisters && (length == 0 || inRecord(offset, (length + 1) / 2));
    };
    // Each window is four registers, read as windowKey reads them, and must end before the command
    // word, which sits at offset 126 at most.
    return m_cmdBase >= 0 && m_cmdBase <= 0xFFFF && m_dataBase >= 0 && m_dataBase <= 0xFFFF &&
           m_fromOffset >= 0 && m_toOffset >= 0 && m_fromOffset + 4 <= m_commandOffset &&
           m_toOffset + 4 <= m_commandOffset && m_commandOffset <= 126 && inRecord(m_timeOffset, 4) &&
           inRecord(m_actOffset, 1) && inRecord(m_lvlOffset, 1) && textInRecord(m_nameOffset, m_nameLength) &&
           textInRecord(m_prm1Offset, m_prm1Length) && textInRecord(m_prm2Offset, m_prm2Length);
}

QString EventLog::descriptionReply() const
{
    return m_description.isEmpty() ? QString() : xmlutil::renderElement(m_description.root());
}

void EventLog::add(Event event)
{
    // After every event of the same stamp, whatever their idx, so that three
    // or more events of one stamp keep distinct, growing idx.
    auto at = std::upper_bound(m_events.begin(), m_events.end(), key(event.sec, event.msec, 0xFFFF),
                               [](uint64_t k, const Event &e) { return k < e.key(); });
    if (at != m_events.begin()) {
        const Event &before = *(at - 1);
        // An event placed after one of the same stamp whose idx is not lower takes the next idx:
        // three events stamped alike, all with idx 0, end up as 0, 1, 2.
        if (before.sec == event.sec && before.msec == event.msec && before.idx >= event.idx)
            event.idx = before.idx + 1;
    }
    // Searched again because a raised idx changes the key.
    at = std::upper_bound(m_events.begin(), m_events.end(), event.key(),
                          [](uint64_t k, const Event &e) { return k < e.key(); });
    m_events.insert(at, event);
}

void EventLog::addAll(QList<Event> events)
{
    // One sort, not one insertion each: a profile may list its events in any order.
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.key() < b.key(); });
    // Once sorted, events of one stamp arrive in list order, so add raises their idx in that
    // order.
    for (Event &e : events)
        add(std::move(e));
}

int EventLog::firstAtOrAfter(uint64_t from) const
{
    // Index of the first event whose key is not below from, or the size of the log when there is
    // none.
    return int(std::lower_bound(m_events.begin(), m_events.end(), from,
                                [](const Event &e, uint64_t k) { return e.key() < k; }) -
               m_events.begin());
}

int EventLog::count(uint64_t from, uint64_t to) const
{
    int n = 0;
    // Walks on while keys stay at or below to, so both ends of the window count.
    for (int i = firstAtOrAfter(from); i < m_events.size() && m_events[i].key() <= to; ++i)
        ++n;
    return n;
}

QString EventLog::countReply(uint64_t from, uint64_t to) const
{
    return QStringLiteral("<EVENTS>%1</EVENTS>").arg(count(from, to));
}

QString EventLog::pageReply(uint64_t from, int size) const
{
    QString out = QStringLiteral("<EVENTS>");
    const int first = firstAtOrAfter(from);
    // Lists up to size events from the first at or after from; a size of 0 or less gives an empty
    // EVENTS element. Texts are escaped for XML.
    for (int i = first; i < qMin(int(m_events.size()), first + size); ++i) {
        const Event &e = m_events[i];
        out += QStringLiteral("<E sec=\"%1\" msec=\"%2\" idx=\"%3\" act=\"%4\" lvl=\"%5\" name=\"%6\" prm1=\"%7\" "
                              "prm2=\"%8\"/>")
                   .arg(e.sec).arg(e.msec).arg(e.idx).arg(e.act).arg(e.lvl)
                   .arg(xmlutil::escape(e.name), xmlutil::escape(e.prm1), xmlutil::escape(e.prm2));
    }
    return out + QStringLiteral("</EVENTS>");
}

int EventLog::deleteDay(uint32_t sec)
{
    // Days are whole 86400-second spans of device time, so any second in a day removes that day:
    // both 0 and 86399 select day 0. The result is how many events were removed.
    const uint32_t day = sec / 86400;
    const auto before = m_events.size();
    m_events.removeIf([day](const Event &e) { return e.sec / 86400 == day; });
    return int(before - m_events.size());
}

bool EventLog::ownsHolding(int address) const
{
    return !m_command.isEmpty() && address >= m_cmdBase && address < m_cmdBase + m_command.size();
}

uint16_t EventLog::readHolding(int address) const
{
    const int k = address - m_cmdBase;
    // The command word reads back the last command that ran, not the value written; a refused code
    // leaves the old one.
    return k == m_commandOffset ? m_lastCommand : m_command.value(k);
}

uint64_t EventLog::windowKey(int offset) const
{
    // Seconds come from the high and low registers at offset, followed by milliseconds and idx.
    return key(uint32_t(m_command[offset]) << 16 | m_command[offset + 1], m_command[offset + 2], m_command[offset + 3]);
}

bool EventLog::writesDelete(int address, const QList<uint16_t> &values) const
{
    // k is the index in values of the word this write would put into the command word. With base
    // 100, command offset 10 and address 105, k is 5.
    const int k = m_cmdBase + m_commandOffset - address;
    return k >= 0 && k < values.size() && (values[k] == m_deleteDayCode || values[k] == m_deleteAllCode);
}

// A write that reaches the command word runs the command: with the window
// written in the same request a read starts at its first event, a command
// word alone steps to the next event.
int EventLog::writeHolding(int address, const QList<uint16_t> &values)
{
    // Code 2 refuses any write that starts outside the block or runs past its end; nothing is
    // stored then.
    if (!ownsHolding(address) || address - m_cmdBase + values.size() > m_command.size())
        return 2;
    for (int k = 0; k < values.size(); ++k)
        m_command[address - m_cmdBase + k] = values[k];
    const int first = address - m_cmdBase, last = first + int(values.size()) - 1;
    // A write that ends before the command word only stores the window and runs nothing.
    if (last < m_commandOffset)
        return 0;
    const uint16_t code = m_command[m_commandOffset];
    // The window counts as written when the write starts at or before time_from; a write starting
    // after it moves the cursor on instead.
    const bool windowWritten = first <= m_fromOffset;
    if (code == m_readCode) {
        if (windowWritten) {
            // A fresh read fixes the cursor, window end and count. Later command-only writes move
            // the cursor by one, and readInput shows zeros once it passes the end.
            m_cursor = firstAtOrAfter(windowKey(m_fromOffset));
            m_windowEnd = windowKey(m_toOffset);
            m_windowCount = count(windowKey(m_fromOffset), m_windowEnd);
        } else {
            ++m_cursor;
        }
    } else if (code == m_deleteDayCode) {
        // The day comes from the seconds in the two time_from registers.
        deleteDay(uint32_t(m_command[m_fromOffset]) << 16 | m_command[m_fromOffset + 1]);
    } else if (code == m_deleteAllCode) {
        clear();
    } else {
        // An unknown code is refused with code 3, though the registers just written keep their new
        // values and m_lastCommand is unchanged.
        return 3;
    }
    m_lastCommand = code;
    return 0;
}

bool EventLog::ownsInput(int address) const
{
    return !m_command.isEmpty() && address >= m_dataBase && address < m_dataBase + kRecordRegisters;
}

uint16_t EventLog::readInput(int address) const
{
    const int k = address - m_dataBase;
    // Register 0 is the count from the last read command, even once the cursor has left the
    // window.
    if (k == 0)
        return uint16_t(m_windowCount);
    // Outside the window or past the end of the log, every field reads 0.
    if (m_cursor < 0 || m_cursor >= m_events.size() || m_events[m_cursor].key() > m_windowEnd)
        return 0;
    const Event &e = m_events[m_cursor];
    // Encodes in cp1251, cuts to length, pads with zeros and packs two characters a register,
    // first in the high byte. For "ABC" with length 4, register 0 holds A,B and register 1 holds
    // C,0.
    auto text = [&](const QString &s, int offset, int length) -> std::optional<uint16_t> {
        if (k < offset || k >= offset + (length + 1) / 2)
            return std::nullopt;
        QByteArray bytes = cp1251::encode(s).left(length);
        bytes.append(length + 1 - bytes.size(), '\0');
        const int b = 2 * (k - offset);
        return uint16_t(uint8_t(bytes[b]) << 8 | uint8_t(b + 1 < length ? bytes[b + 1] : 0));
    };
    // The time fields follow the window layout: seconds high then low, then milliseconds, then
    // idx.
    if (k == m_timeOffset)
        return uint16_t(e.sec >> 16);
    if (k == m_timeOffset + 1)
        return uint16_t(e.sec & 0xFFFF);
    if (k == m_timeOffset + 2)
        return e.msec;
    if (k == m_timeOffset + 3)
        return e.idx;
    if (k == m_actOffset)
        return uint16_t(e.act);
    if (k == m_lvlOffset)
        return uint16_t(e.lvl);
    // The first text whose registers contain k answers; any other register in the block reads 0.
    for (const auto &r : {text(e.name, m_nameOffset, m_nameLength), text(e.prm1, m_prm1Offset, m_prm1Length),
                          text(e.prm2, m_prm2Offset, m_prm2Length)})
        if (r)
            return *r;
    return 0;
}
