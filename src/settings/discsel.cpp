/*
 * Parses three device replies: the protection and IO description (XML), the semicolon-separated
 * analog names, and the menu list of index/stage pairs. BuildDiscSel then turns them into one
 * DiscSelList of labelled signals. The list starts with the "none" entry, followed by the
 * protection entries and then the IO entries. Each entry maps to a 16-bit signal code and back
 * through codeOfEntry and signalEntry. Each parser fails as a whole, so a bad reply leaves its
 * output lists empty or unchanged.
 */
#include "settings/discsel.h"

#include "common/numbers.h"
#include "common/xmldocument.h"

namespace {

// A 16-bit attribute; false when it is not a number in range.
bool read16(const XmlNode &node, const QString &name, quint16 &out)
{
    bool ok = false;
    // Any value that does not parse, or that falls outside 0..0xFFFF, fails; it is never clamped.
    const qint64 v = numbers::parseInt(node.attribute(name), &ok);
    if (!ok || v < 0 || v > 0xFFFF)
        return false;
    out = quint16(v);
    return true;
}

bool readIo(const XmlNode &io, QList<TDiscrete> &discrete)
{
    for (const XmlNode &slot : io.children()) {
        // Every child of IO must be a SLOT with an index, and every child of a slot must be an
        // INPUT or an OUTPUT. Anything else fails the whole reply.
        if (slot.name() != QLatin1String("SLOT") || !slot.hasAttribute(QStringLiteral("index")))
            return false;
        TDiscrete d;
        if (!read16(slot, QStringLiteral("index"), d.slot))
            return false;
        for (const XmlNode &item : slot.children()) {
            const bool input = item.name() == QLatin1String("INPUT");
            if (!input && item.name() != QLatin1String("OUTPUT"))
                return false;
            // An INPUT or OUTPUT with no attributes is skipped. A partial one, missing its index
            // or name, fails the reply.
            if (item.attributes().isEmpty())
                continue;
            TSlot s;
            s.type = input ? 1 : 2;
            s.name = item.attribute(QStringLiteral("name"));
            if (!read16(item, QStringLiteral("index"), s.index) || !item.hasAttribute(QStringLiteral("name")))
                return false;
            d.items.append(s);
        }
        discrete.append(d);
    }
    return true;
}

bool readProtect(const XmlNode &protectNode, QList<TProtect> &protect)
{
    const QList<XmlNode> items = protectNode.children();
    // A PROTECT part with no children fails, as does any child that is not a P with attributes.
    if (items.isEmpty())
        return false;
    for (const XmlNode &p : items) {
        if (p.name() != QLatin1String("P") || p.attributes().isEmpty())
            return false;
        TProtect t;
        t.L = p.attribute(QStringLiteral("L"));
        if (!read16(p, QStringLiteral("M"), t.M) || !read16(p, QStringLiteral("mbus"), t.mbus))
            return false;
        protect.append(t);
    }
    return true;
}

// Reads "<open>" item ";" item ";" ... "</close>"; false when not closed so
// within max items.
bool readSemicolonReply(const QString &reply, const QString &open, const QString &close, int max,
                        QStringList &items)
{
    if (!reply.startsWith(open))
        return false;
    qsizetype pos = open.size();
    // Each item must end in ';' right before the closing tag. "<AnalogSel>a;b;</AnalogSel>" gives
    // a and b, while "a;b</AnalogSel>" fails because no ';' follows b. More than max items also
    // fails.
    while (QStringView(reply).mid(pos) != close) {
        if (items.size() >= max)
            return false;
        const qsizetype semi = reply.indexOf(QLatin1Char(';'), pos);
        if (semi < 0)
            return false;
        items.append(reply.mid(pos, semi - pos));
        pos = semi + 1;
    }
    return true;
}

} // namespace

QString DiscSelList::SignalLabel(quint16 code) const
{
    // A code that matches no entry falls back to entry 0, so the label shown is the first entry's
    // label.
    return entries.isEmpty() ? noneLabel() : entries.at(signalEntry(code)).label;
}

int DiscSelList::signalEntry(quint16 code) const
{
    if (entries.isEmpty())
        return 0;
    // The low three bits choose the table. Type 0 is a protection code: M sits in bits 3–10 and S
    // in bits 11–14. Any other type is an IO code: S is the type itself, Tab sits in bits 3–6 and
    // M in bits 7–12. For example, 394 gives type 2, Tab 1, M 3.
    const int type = code & 7;
    const int tab0 = qMin(firstIoEntry(), size());
    if (type == 0) {
        for (int i = 0; i < tab0; ++i) {
            const TDiscSel &e = entries.at(i);
            if (e.M == ((code >> 3) & 0xFF) && e.S == ((code >> 11) & 0xF))
                return i;
        }
    } else {
        for (int i = tab0; i < size(); ++i) {
            const TDiscSel &e = entries.at(i);
            if (e.S == type && e.Tab == ((code >> 3) & 0xF) && e.M == ((code >> 7) & 0x3F))
                return i;
        }
    }
    return 0;
}

quint16 DiscSelList::codeOfEntry(int position) const
{
    // Position 0 and positions past the end both give code 0.
    if (position <= 0 || position >= size())
        return 0;
    const TDiscSel &e = entries.at(position);
    // This is the inverse of signalEntry. For example, IO entry M 3, Tab 1, S 2 gives 384+8+2 =
    // 394, and protection entry M 5, S 2 gives 4096+40 = 4136.
    if (position >= firstIoEntry())
        return quint16(e.M * 128 + e.Tab * 8 + e.S);
    return quint16(e.S * 2048 + e.M * 8);
}

quint16 DiscSelList::SignalCode(const QString &label) const
{
    for (int i = 0; i < size(); ++i) {
        // The first entry with the label wins; an unknown label gives 0.
        if (entries.at(i).label == label)
            return codeOfEntry(i);
    }
    return 0;
}

bool DiscSelList::isValid(QString *why) const
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (entries.isEmpty())
        return true;
    const int tab0 = firstIoEntry();
    if (tab0 < 1 || tab0 > size())
        return fail(QStringLiteral("DiscSel: Tab of entry 0 is outside the list"));
    for (int i = 1; i < size(); ++i) {
        const TDiscSel &e = entries.at(i);
        // Each field must fit its bit width in the code. IO entries also need S between 1 and 7,
        // because type 0 would read back as a protection code.
        const bool fits = i < tab0 ? (e.M <= 0xFF && e.S <= 0xF)
                                   : (e.S >= 1 && e.S <= 7 && e.Tab <= 0xF && e.M <= 0x3F);
        if (!fits)
            return fail(QStringLiteral("DiscSel: entry %1 does not fit a signal code").arg(i));
    }
    return true;
}

int analogPosition(const QStringList &analogSel, const QString &name)
{
    // Position 0 is never matched and the search runs from the end, so a duplicated name gives its
    // last position. A missing name gives 0.
    for (int i = int(analogSel.size()) - 1; i >= 1; --i) {
        if (analogSel.at(i) == name)
            return i;
    }
    return 0;
}

bool ReadDescSelReply(const QString &reply, QList<TProtect> &protect, QList<TDiscrete> &discrete)
{
    protect.clear();
    discrete.clear();
    XmlDocument doc;
    const bool good = [&] {
        if (!doc.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply))
            return false;
        const QList<XmlNode> parts = doc.root().children();
        if (parts.isEmpty())
            return false;
        for (const XmlNode &part : parts) {
            if (part.name() == QLatin1String("IO")) {
                if (!readIo(part, discrete))
                    return false;
            } else if (part.name() != QLatin1String("PROTECT") || !readProtect(part, protect)) {
                return false;
            }
        }
        return true;
    }();
    // Both lists are cleared on any failure, so a half-parsed reply leaves nothing behind.
    if (!good) {
        protect.clear();
        discrete.clear();
    }
    return good;
}

bool ReadAnalogSelReply(const QString &reply, QStringList &analogSel)
{
    QStringList names;
    if (!readSemicolonReply(reply, QStringLiteral("<AnalogSel>"), QStringLiteral("</AnalogSel>"),
                            kMaxAnalogNames, names))
        return false;
    // The names are appended to whatever analogSel already holds, and only after the whole reply
    // has parsed.
    analogSel.append(names);
    return true;
}

bool ReadMainReply(const QString &reply, QList<MenuAddress> &menus)
{
    QStringList pairs;
    if (!readSemicolonReply(reply, QStringLiteral("<MENU>"), QStringLiteral("</MENU>"), kMaxDeviceMenus, pairs))
        return false;
    QList<MenuAddress> read;
    for (const QString &pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char(' '));
        bool okIndex = false, okStage = false;
        const qint64 index = parts.size() == 2 ? numbers::parseInt(parts.at(0), &okIndex) : -1;
        const qint64 stage = parts.size() == 2 ? numbers::parseInt(parts.at(1), &okStage) : -1;
        // Each pair must be exactly two space-separated numbers within 16 bits. The pairs are
        // collected apart from menus, so one bad pair leaves menus unchanged.
        if (!okIndex || !okStage || index < 0 || index > 0xFFFF || stage < 0 || stage > 0xFFFF)
            return false;
        read.append(MenuAddress{quint16(index), quint16(stage)});
    }
    menus.append(read);
    return true;
}

DiscSelList BuildDiscSel(const QList<TProtect> &protect, const QList<TDiscrete> &discrete,
                         const QList<MenuAddress> &menus)
{
    DiscSelList list;
    list.entries.append(TDiscSel{noneLabel(), 0, 0, 0, 1});
    for (int c = 0; c < protect.size(); ++c) {
        const TProtect &p = protect.at(c);
        for (int m = 0; m < menus.size(); ++m) {
            // A protection entry appears once for each menu whose index equals its M, so a
            // protection present in three stages yields three entries.
            if (menus.at(m).index != p.M)
                continue;
            const int stage = menus.at(m).stage;
            QString label = p.L;
            const qsizetype q = label.indexOf(QLatin1Char('?'));
            // Only the first '?' is replaced, with the 1-based stage. For example, "P?" at stage 2
            // becomes "P3".
            if (q >= 0)
                label.replace(q, 1, QString::number(stage + 1));
            list.entries.append(TDiscSel{label, quint16(c + 1), quint16(stage), quint16(p.mbus + 256 * stage),
                                         quint16(m + 1)});
            // Entry 0's Tab starts at 1 and grows by one per protection entry, so it ends as the
            // position of the first IO entry.
            ++list.entries[0].Tab;
        }
    }
    for (const TDiscrete &d : discrete) {
        for (const TSlot &s : d.items) {
            // Slot 0's items keep their bare names; items of any other slot are prefixed with the
            // slot number.
            const QString label = d.slot == 0 ? s.name : QString::number(d.slot) + s.name;
            list.entries.append(TDiscSel{label, s.index, s.type, 0, d.slot});
        }
    }
    return list;
}
