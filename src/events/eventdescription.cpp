/*
 * Turns an EVENTLOG XML document into a TLogMask and back, and loads or saves it as a file in the
 * work folder. Parsing walks the root's MBCOMMANDS and MBEVENTDATA children and hands each inner
 * item to commandItem or dataItem. Those store offsets and codes straight into the caller's mask
 * and set one Unit bit per recognised unit, while fail keeps only the first error text. After both
 * blocks are walked, checkLayout requires all ten bits and a register layout that fits the Modbus
 * request limits. LoadEventDescription adds the choice of file and clears the mask whenever
 * parsing fails, since the parser leaves it partly filled.
 */
#include "events/eventdescription.h"

#include "common/container.h"
#include "common/xmldocument.h"

#include <QFileInfo>
#include <functional>

namespace {

// Units that a complete description names, one bit each.
enum Unit : unsigned {
    UnitTimeFrom = 1 << 0,
    UnitTimeTo = 1 << 1,
    UnitCommand = 1 << 2,
    UnitCount = 1 << 3,
    UnitTime = 1 << 4,
    UnitAct = 1 << 5,
    UnitLvl = 1 << 6,
    UnitName = 1 << 7,
    UnitPrm1 = 1 << 8,
    UnitPrm2 = 1 << 9,
    // All ten bits are set (1023); checkLayout compares m_units against it exactly, so a missing
    // block or unit is refused there rather than while walking.
    AllUnits = (1 << 10) - 1,
};

// TUnitDat: one UNIT element's attributes while parsing.
struct TUnitDat
{
    QString name, type, values, labels;
    // Presence is kept apart from the text, so V="" still counts as given and pairs reads it,
    // while an absent V or L is refused.
    bool hasValues = false, hasLabels = false;
    quint16 offset = 0, length = 0;
};

class Parser
{
public:
    // Results go straight into the caller's mask as items are read, so a parse that fails part way
    // leaves earlier fields set.
    explicit Parser(TLogMask &mask) : m(mask) {}

    bool parse(const XmlDocument &document);
    QString error;

private:
    bool number(const QString &text, quint16 &out);
    bool readUnit(const XmlNode &node, TUnitDat &unit);
    bool pairs(const TUnitDat &unit, const std::function<void(quint16, const QString &)> &take);
    bool commandItem(const XmlItem &item);
    bool dataItem(const XmlItem &item);
    bool checkLayout();
    // Returns false so callers can write return fail(...); a later failure never overwrites the
    // first, most specific message.
    bool fail(const QString &why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }

    TLogMask &m;
    unsigned m_units = 0;
};

// A decimal whole number of 16 bits; a text that is not a number reads 0, one
// that does not fit is refused (it would point at another register or code).
bool Parser::number(const QString &text, quint16 &out)
{
    // Example: "70000" and "-1" are refused, "abc" and an empty text give 0 and succeed, and " 12
    // " gives 12 after trimming.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        out = 0;
        return true;
    }
    if (v < 0 || v > 0xFFFF)
        return fail(QStringLiteral("число вне диапазона 0..65535: ") + text);
    out = quint16(v);
    return true;
}

bool Parser::readUnit(const XmlNode &node, TUnitDat &unit)
{
    // Unknown attributes are skipped; a bad offset or length stops at once, with the error already
    // set by number.
    for (const auto &[name, value] : node.attributes()) {
        if (name == QLatin1String("name"))
            unit.name = value;
        else if (name == QLatin1String("type"))
            unit.type = value;
        else if (name == QLatin1String("offset") && !number(value, unit.offset))
            return false;
        else if (name == QLatin1String("length") && !number(value, unit.length))
            return false;
        else if (name == QLatin1String("V"))
            unit.values = value, unit.hasValues = true;
        else if (name == QLatin1String("L"))
            unit.labels = value, unit.hasLabels = true;
    }
    return true;
}

// V and L taken token by token up to ";" (one is added when missing): as many
// pairs as labels; a V that runs out gives 0. A list without V or L is refused.
bool Parser::pairs(const TUnitDat &unit, const std::function<void(quint16, const QString &)> &take)
{
    if (!unit.hasValues || !unit.hasLabels)
        return fail(QStringLiteral("у элемента %1 нет атрибута V или L").arg(unit.name));
    const QStringList values = unit.values.split(QLatin1Char(';'));
    // Example: V="1;2" and L="A;B;C" give labels A, B and C, because the trailing empty piece
    // after the added ";" is removed. The pairs are then (1,A), (2,B) and (0,C), since
    // values.value(2) is an empty text. An empty L becomes ";" and still yields one pair with an
    // empty label.
    QStringList labels = (unit.labels.endsWith(QLatin1Char(';')) ? unit.labels : unit.labels + QLatin1Char(';'))
                             .split(QLatin1Char(';'));
    labels.removeLast();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        quint16 code = 0;
        if (!number(values.value(i), code))
            return false;
        take(code, labels.at(i));
    }
    return true;
}

bool Parser::commandItem(const XmlItem &item)
{
    if (item.isAttribute) {
        // Only mbfunc and base are accepted as attributes of MBCOMMANDS; any other returns false,
        // which parse turns into an error.
        if (item.name == QLatin1String("mbfunc"))
            return number(item.value, m.CmdFunc);
        if (item.name == QLatin1String("base"))
            return number(item.value, m.CmdBase);
        return false;
    }
    TUnitDat u;
    if (item.name != QLatin1String("UNIT") || !readUnit(item.node, u))
        return false;
    // A time_from or time_to with another type falls through to the command test and comes back as
    // unknown.
    if (u.name == QLatin1String("time_from") && u.type == QLatin1String("time1")) {
        m.TimeFromOffset = u.offset;
        m_units |= UnitTimeFrom;
        return true;
    }
    if (u.name == QLatin1String("time_to") && u.type == QLatin1String("time1")) {
        m.TimeToOffset = u.offset;
        m_units |= UnitTimeTo;
        return true;
    }
    if (u.name != QLatin1String("command") || u.type != QLatin1String("enum16"))
        return false;
    m.CommandOffset = u.offset;
    // Labels other than the three are read and ignored; a label listed twice keeps its last code.
    const bool read = pairs(u, [this](quint16 code, const QString &label) {
        if (label == QLatin1String("ReadEvent"))
            m.ReadEventCode = code;
        else if (label == QLatin1String("DeleteDate"))
            m.DeleteDateCode = code;
        else if (label == QLatin1String("DeleteAll"))
            m.DeleteAllCode = code;
    });
    if (!read)
        return false;
    // Zero counts as missing because a cleared mask starts every code at 0. Example: codes 1;2;2
    // pass this test and fail the next.
    if (!m.ReadEventCode || !m.DeleteDateCode || !m.DeleteAllCode)
        return fail(QStringLiteral("команды ReadEvent, DeleteDate и DeleteAll должны иметь ненулевые коды"));
    if (m.ReadEventCode == m.DeleteDateCode || m.ReadEventCode == m.DeleteAllCode || m.DeleteDateCode == m.DeleteAllCode)
        return fail(QStringLiteral("коды команд ReadEvent, DeleteDate и DeleteAll должны различаться"));
    m_units |= UnitCommand;
    return true;
}

bool Parser::dataItem(const XmlItem &item)
{
    // Unknown attributes or units here return false without an error; parse refuses them only when
    // they are the last item of the block.
    if (item.isAttribute) {
        if (item.name == QLatin1String("mbfunc"))
            return number(item.value, m.DataFunc);
        if (item.name == QLatin1String("base"))
            return number(item.value, m.DataBase);
        return false;
    }
    TUnitDat u;
    if (item.name != QLatin1String("UNIT") || !readUnit(item.node, u))
        return false;
    const auto is = [&u](const char *name, const char *type) {
        return u.name == QLatin1String(name) && u.type == QLatin1String(type);
    };
    // act and lvl append to their lists in the order of L, and that position is what decodes an
    // event's code.
    const auto list = [this, &u](QList<TWordStr> &into) {
        return pairs(u, [&into](quint16 code, const QString &text) { into.append(TWordStr{code, text}); });
    };
    if (is("events_count", "uint16")) {
        m.CountOffset = u.offset;
        m_units |= UnitCount;
    } else if (is("event_time", "time1")) {
        m.TimeOffset = u.offset;
        m_units |= UnitTime;
    } else if (is("act", "enum16")) {
        m.ActOffset = u.offset;
        m_units |= UnitAct;
        return list(m.ActList);
    } else if (is("lvl", "enum16")) {
        m.LvlOffset = u.offset;
        m_units |= UnitLvl;
        return list(m.LvlList);
    } else if (is("name", "string")) {
        // Strings keep their length as given; checkLayout counts (length + 1) / 2 registers for
        // them.
        m.NameOffset = u.offset, m.NameLength = u.length;
        m_units |= UnitName;
    } else if (is("prm1", "string")) {
        m.Prm1Offset = u.offset, m.Prm1Length = u.length;
        m_units |= UnitPrm1;
    } else if (is("prm2", "string")) {
        m.Prm2Offset = u.offset, m.Prm2Length = u.length;
        m_units |= UnitPrm2;
    } else {
        return false;
    }
    return true;
}

// A run of registers starting at first, count long; end is one past the last.
struct Span
{
    const char *name;
    int first, count;
    int end() const { return first + count; }
};

bool overlapping(const QList<Span> &spans, QString *which)
{
    for (qsizetype i = 0; i < spans.size(); ++i) {
        for (qsizetype j = i + 1; j < spans.size(); ++j) {
            const Span &a = spans[i], &b = spans[j];
            // Empty spans never overlap anything. Example: time_from at 0 (end 4) and command at 3
            // (end 4) overlap since 0 < 4 and 3 < 4, while a command at 4 would not.
            if (a.count > 0 && b.count > 0 && a.first < b.end() && b.first < a.end()) {
                *which = QStringLiteral("%1 и %2").arg(QLatin1String(a.name), QLatin1String(b.name));
                return true;
            }
        }
    }
    return false;
}

// The Modbus chains build requests from these offsets: every unit must lie in
// its block, apart from the others, and the blocks must fit one request.
bool Parser::checkLayout()
{
    // Equality with AllUnits is the completeness check for both blocks at once.
    if (m_units != AllUnits)
        return fail(QStringLiteral("описание не содержит всех элементов UNIT"));
    QString which;
    const QList<Span> command{{"time_from", m.TimeFromOffset, 4}, {"time_to", m.TimeToOffset, 4},
                              {"command", m.CommandOffset, 1}};
    // commandQuantity is CommandOffset + 1, so the command word may lie at offset 122 at most.
    if (m.commandQuantity() > kEventCommandRegisters)
        return fail(QStringLiteral("блок команд не помещается в %1 регистра").arg(kEventCommandRegisters));
    // Both four-register windows must end at or before the command word. Example: time_from 0,
    // time_to 4 and command 8 pass, but command 7 fails for time_to.
    if (m.TimeFromOffset + 4 > m.CommandOffset || m.TimeToOffset + 4 > m.CommandOffset)
        return fail(QStringLiteral("окно времени должно лежать перед словом команды"));
    if (overlapping(command, &which))
        return fail(QStringLiteral("перекрываются элементы ") + which);
    // A string of length 15 takes 8 registers; length 0 gives an empty span, which never overlaps
    // but must still lie within the record.
    const auto text = [](const char *name, int offset, int length) { return Span{name, offset, (length + 1) / 2}; };
    const QList<Span> record{{"events_count", 0, 1},
                             {"event_time", m.TimeOffset, 4},
                             {"act", m.ActOffset, 1},
                             {"lvl", m.LvlOffset, 1},
                             text("name", m.NameOffset, m.NameLength),
                             text("prm1", m.Prm1Offset, m.Prm1Length),
                             text("prm2", m.Prm2Offset, m.Prm2Length)};
    // recordQuantity ends at prm2, so prm2 fixes the record's size: offset 25 with length 16 gives
    // 33, the largest allowed.
    if (m.recordQuantity() > kEventRecordRegisters)
        return fail(QStringLiteral("запись события не помещается в %1 регистра").arg(kEventRecordRegisters));
    // Since the record is measured to prm2's end, every other unit must end no later than prm2.
    // Example: name at 30 with length 10 ends at 35 and is refused when prm2 ends at 33.
    for (const Span &s : record) {
        if (s.end() > m.recordQuantity())
            return fail(QStringLiteral("элемент %1 лежит за концом записи события").arg(QLatin1String(s.name)));
    }
    if (overlapping(record, &which))
        return fail(QStringLiteral("перекрываются элементы ") + which);
    return true;
}

bool Parser::parse(const XmlDocument &document)
{
    const XmlNode root = document.root();
    // An empty root or one with another name gives the EVENTLOG message before DOCTYPE is looked
    // at.
    if (root.isNull() || root.name() != QLatin1String("EVENTLOG"))
        return fail(QStringLiteral("нет элемента EVENTLOG"));
    if (document.hasDoctype())
        return fail(QStringLiteral("описание содержит DOCTYPE"));
    const QList<XmlItem> items = root.items();
    if (items.isEmpty())
        return fail(QStringLiteral("элемент EVENTLOG пуст"));
    // Attributes on EVENTLOG and any child besides the two blocks are refused; a block that is
    // absent is caught later by the unit bits.
    for (const XmlItem &item : items) {
        const bool commands = !item.isAttribute && item.name == QLatin1String("MBCOMMANDS");
        if (!commands && (item.isAttribute || item.name != QLatin1String("MBEVENTDATA")))
            return fail(QStringLiteral("лишний элемент в EVENTLOG: ") + item.name);
        const QList<XmlItem> inner = item.node.items();
        if (inner.isEmpty())
            return fail(QStringLiteral("пустой элемент ") + item.name);
        // A trailing unknown data unit is refused even though earlier unknown ones are passed
        // over; in MBCOMMANDS every item is already required to be known.
        bool lastKnown = false;
        for (const XmlItem &i : inner) {
            // error is tested first because number and pairs set it while returning false, and
            // that must not be reported as an unknown item.
            lastKnown = commands ? commandItem(i) : dataItem(i);
            if (!error.isEmpty())
                return false;
            // Commands must all be understood; unknown data units are passed over.
            if (commands && !lastKnown)
                return fail(QStringLiteral("неизвестный элемент в MBCOMMANDS: ") + i.name);
        }
        if (!lastKnown)
            return fail(QStringLiteral("неизвестный последний элемент в MBEVENTDATA"));
    }
    return checkLayout();
}

QString codes(const QList<TWordStr> &list, bool texts)
{
    QString out;
    for (const TWordStr &w : list)
        out += (texts ? w.text : QString::number(w.code)) + QLatin1Char(';');
    return out;
}

void addUnit(XmlNode parent, const QString &name, const QString &type, int offset)
{
    XmlNode u = parent.appendChild(QStringLiteral("UNIT"));
    u.setAttribute(QStringLiteral("name"), name);
    u.setAttribute(QStringLiteral("type"), type);
    u.setAttribute(QStringLiteral("offset"), QString::number(offset));
}

void addEnum(XmlNode parent, const QString &name, int offset, const QString &values, const QString &labels)
{
    // addUnit appends the new UNIT as the parent's last child, which is what children().last()
    // picks up.
    addUnit(parent, name, QStringLiteral("enum16"), offset);
    XmlNode u = parent.children().last();
    u.setAttribute(QStringLiteral("V"), values);
    u.setAttribute(QStringLiteral("L"), labels);
}

void addString(XmlNode parent, const QString &name, int length, int offset)
{
    // length is written before offset here, and attributes keep their written order in the
    // document.
    XmlNode u = parent.appendChild(QStringLiteral("UNIT"));
    u.setAttribute(QStringLiteral("name"), name);
    u.setAttribute(QStringLiteral("type"), QStringLiteral("string"));
    u.setAttribute(QStringLiteral("length"), QString::number(length));
    u.setAttribute(QStringLiteral("offset"), QString::number(offset));
}

} // namespace

void ClearEventDescription(TLogMask &mask)
{
    mask = TLogMask();
}

bool ParseEventDescription(const XmlDocument &document, TLogMask &mask, QString *error)
{
    Parser parser(mask);
    const bool ok = parser.parse(document);
    if (error)
        *error = parser.error;
    return ok;
}

XmlDocument BuildEventDescription(const TLogMask &m)
{
    XmlDocument document;
    // Each unit is written with the name and type pair the parser recognises, and the three
    // command labels go in a fixed order with their codes in the same order.
    XmlNode root = document.createRoot(QStringLiteral("EVENTLOG"));
    XmlNode cmd = root.appendChild(QStringLiteral("MBCOMMANDS"));
    cmd.setAttribute(QStringLiteral("mbfunc"), QString::number(m.CmdFunc));
    cmd.setAttribute(QStringLiteral("base"), QString::number(m.CmdBase));
    addUnit(cmd, QStringLiteral("time_from"), QStringLiteral("time1"), m.TimeFromOffset);
    addUnit(cmd, QStringLiteral("time_to"), QStringLiteral("time1"), m.TimeToOffset);
    addEnum(cmd, QStringLiteral("command"), m.CommandOffset,
            QStringLiteral("%1;%2;%3;").arg(m.ReadEventCode).arg(m.DeleteDateCode).arg(m.DeleteAllCode),
            QStringLiteral("ReadEvent;DeleteDate;DeleteAll;"));
    XmlNode data = root.appendChild(QStringLiteral("MBEVENTDATA"));
    data.setAttribute(QStringLiteral("mbfunc"), QString::number(m.DataFunc));
    data.setAttribute(QStringLiteral("base"), QString::number(m.DataBase));
    addUnit(data, QStringLiteral("events_count"), QStringLiteral("uint16"), m.CountOffset);
    addUnit(data, QStringLiteral("event_time"), QStringLiteral("time1"), m.TimeOffset);
    addEnum(data, QStringLiteral("act"), m.ActOffset, codes(m.ActList, false), codes(m.ActList, true));
    addEnum(data, QStringLiteral("lvl"), m.LvlOffset, codes(m.LvlList, false), codes(m.LvlList, true));
    addString(data, QStringLiteral("name"), m.NameLength, m.NameOffset);
    addString(data, QStringLiteral("prm1"), m.Prm1Length, m.Prm1Offset);
    addString(data, QStringLiteral("prm2"), m.Prm2Length, m.Prm2Offset);
    return document;
}

QString eventDescriptionPath(const QString &workFolder, bool asXml)
{
    // Plain concatenation: the work folder must already end in a separator.
    return workFolder + (asXml ? QStringLiteral("VLM_sme.xml") : QStringLiteral("VLM.sme"));
}

bool LoadEventDescription(TLogMask &mask, const QString &workFolder, bool adminMode, QString *error)
{
    // Mask and error are cleared first, so a missing file gives false with an empty error and
    // leaves nothing of an earlier description.
    ClearEventDescription(mask);
    if (error)
        error->clear();
    QString path = eventDescriptionPath(workFolder, false);
    // VLM.sme wins when both files exist; the XML file is considered only in administrator mode.
    if (!QFileInfo::exists(path) && adminMode)
        path = eventDescriptionPath(workFolder, true);
    if (!QFileInfo::exists(path))
        return false;
    XmlDocument document;
    QString why;
    const bool ok = ReadDocumentFile(path, document, &why) && ParseEventDescription(document, mask, &why);
    if (!ok) {
        // Cleared again because the parser writes into the mask as it goes. The error names the
        // file, e.g. "VLM.sme: нет элемента EVENTLOG".
        ClearEventDescription(mask);
        if (error)
            *error = QFileInfo(path).fileName() + QStringLiteral(": ") + why;
    }
    return ok;
}

bool SaveEventDescription(const TLogMask &mask, const QString &workFolder, bool asXml)
{
    // asXml only picks the file name here; the document is built afresh from the mask on each
    // call.
    return SaveDocumentFile(BuildEventDescription(mask), eventDescriptionPath(workFolder, asXml));
}
