/*
 * Reads and writes the measurement description held as XML. Parsing walks the root's groups: MSR
 * and calcMSR go to readGroup with readQuantity, CHK goes to readGroup with readCheck, and SWITCH
 * is read inline through readSwitchRow and readBlock. One Reader is shared by the whole pass, so
 * only the first fault reaches the caller's error text, and each reader returns that shared state
 * so a failure stops the walk. Writing goes the other way through writeQuantities and writeChecks,
 * and the SWITCH group is copied back as it was read or taken from a built-in panel. The
 * measurementfiles functions tie this to the work folder's files.
 */
#include "measurements/measurementdescription.h"

#include "common/container.h"
#include "common/numbers.h"
#include "common/workfolder.h"

#include <QFileInfo>

namespace {

// Bounds the item count of a SWITCH group and of one B choice list; tooLongMessage shows the same
// number.
constexpr int kMaxSwitchNodes = 125;
constexpr int kMaxPrecision = 9; // 10^prec stays exact in a double and inside the value's range
constexpr int kMaxBits = 64;     // a bit field is one 64-bit number
constexpr int kMaxFunction = 127;

QString itemText(const XmlItem &item)
{
    return item.isAttribute ? item.value : item.node.text();
}

// Walks the items of one S or group and records the first fault.
class Reader
{
public:
    // error may be null; faults are then tracked only through ok().
    explicit Reader(QString *error) : m_error(error) {}

    bool ok() const { return m_ok; }
    // Keeps the first reason: later failures clear ok again but leave the text alone. Returning
    // false lets callers write return r.fail(...).
    bool fail(const QString &why)
    {
        if (m_ok && m_error)
            *m_error = why;
        m_ok = false;
        return false;
    }

    // A decimal number within 0..max; a text that is not a number reads 0.
    template <typename T>
    void number(const XmlItem &item, T &field, qint64 max = 0xFFFF)
    {
        // A value that does not parse is not a fault: the field becomes 0 and ok is left as it
        // was. A parsed value outside 0..max fails and the field keeps its old value; e.g.
        // prec="12" against kMaxPrecision 9 gives "prec = 12 is out of range".
        bool parsed = false;
        const qint64 v = numbers::parseInt(itemText(item).trimmed(), &parsed);
        if (!parsed) {
            field = 0;
            return;
        }
        if (v < 0 || v > max) {
            fail(QStringLiteral("%1 = %2 is out of range").arg(item.name).arg(v));
            return;
        }
        // Every call passes a max that fits its field's type, for example 0xFFFFFFFF for the
        // 32-bit id, so the cast keeps the value.
        field = T(v);
    }

private:
    QString *m_error;
    bool m_ok = true;
};

// True when the node has any items at all, attributes included, since items() returns both kinds.
bool hasChildNodes(const XmlNode &node)
{
    return !node.items().isEmpty();
}

// readGroup accepts an S as an entry only when it has a name item, whether attribute or element.
bool hasName(const XmlNode &node)
{
    for (const XmlItem &item : node.items())
        if (item.name == QLatin1String("name"))
            return true;
    return false;
}

// Example: "A;kV;" splits into A, kV and an empty tail, giving unit1 A and unit2 kV. "A;" gives
// only unit1, and "A" with no separator gives neither. This matches the L text that
// writeQuantities builds.
void splitUnits(const QString &list, QString &unit1, QString &unit2)
{
    const QStringList parts = list.split(QLatin1Char(';'));
    // A unit counts only when its ";" follows it.
    unit1 = parts.size() > 1 ? parts[0] : QString();
    unit2 = parts.size() > 2 ? parts[1] : QString();
}

// Unlisted items are ignored and a repeated item overwrites the earlier one. A bad number does not
// stop the loop, but the reader's state makes the entry fail afterwards.
bool readQuantity(const XmlNode &s, TMsrMask &e, Reader &r)
{
    for (const XmlItem &item : s.items()) {
        const QString &n = item.name;
        if (n == QLatin1String("name"))
            e.name = itemText(item);
        else if (n == QLatin1String("mfunc"))
            r.number(item, e.mfunc, kMaxFunction);
        else if (n == QLatin1String("mbaddr_kt"))
            r.number(item, e.mbaddr_kt, 0xFFFE); // two registers
        else if (n == QLatin1String("mbaddr"))
            r.number(item, e.mbaddr);
        else if (n == QLatin1String("mbaddr_angl"))
            r.number(item, e.mbaddr_angl);
        else if (n == QLatin1String("prec"))
            r.number(item, e.prec, kMaxPrecision);
        else if (n == QLatin1String("L"))
            splitUnits(itemText(item), e.unit1, e.unit2);
    }
    return r.ok();
}

// Unlike readQuantity, the name is trimmed here.
bool readCheck(const XmlNode &s, TCtrMask &e, Reader &r)
{
    for (const XmlItem &item : s.items()) {
        const QString &n = item.name;
        if (n == QLatin1String("name"))
            e.name = itemText(item).trimmed();
        else if (n == QLatin1String("id"))
            r.number(item, e.id, 0xFFFFFFFFLL);
        else if (n == QLatin1String("mfunc"))
            r.number(item, e.mfunc, kMaxFunction);
        else if (n == QLatin1String("type"))
            e.type = itemText(item);
        else if (n == QLatin1String("mbaddr"))
            r.number(item, e.mbaddr);
        else if (n == QLatin1String("bits"))
            r.number(item, e.bits, kMaxBits);
        else if (n == QLatin1String("LSBFirst"))
            r.number(item, e.LSBFirst);
        else if (n == QLatin1String("pr"))
            r.number(item, e.pr, kMaxPrecision);
        else if (n == QLatin1String("L"))
            e.L = itemText(item);
    }
    // Runs after the loop because type and bits may come in either order. A bitfield whose bits
    // item is missing, unparsable or zero fails here, since an unparsed number reads 0.
    if (r.ok() && e.type == QLatin1String("bitfield") && e.bits == 0)
        r.fail(QStringLiteral("the bit field %1 has no bits").arg(e.name));
    return r.ok();
}

// MSR, calcMSR and CHK: group items, then one entry per named S.
template <typename Entry, typename ReadEntry>
bool readGroup(const XmlNode &group, QList<Entry> &list, QStringList groupItems, quint16 *values[], Reader &r,
               ReadEntry readEntry)
{
    const QList<XmlItem> items = group.items();
    // An empty group is a fault, not an empty list.
    if (items.isEmpty())
        return r.fail(QStringLiteral("the group %1 is empty").arg(group.name()));
    for (const XmlItem &item : items) {
        // groupItems and values are parallel: the item named groupItems[i] is read into
        // *values[i]. For CHK, maddr goes to chkMaddr and timeaddr to timeaddr.
        const int groupItem = int(groupItems.indexOf(item.name));
        if (groupItem >= 0) {
            r.number(item, *values[groupItem]);
            continue;
        }
        // Anything else must be an S element with items and a name. An unnamed or bare S, or any
        // other item, rejects the whole group.
        if (item.isAttribute || item.name != QLatin1String("S") || !hasChildNodes(item.node) || !hasName(item.node))
            return r.fail(QStringLiteral("the group %1 holds an unknown item %2").arg(group.name(), item.name));
        // Entries are appended to the existing list, so a second group of the same name adds to
        // the first and overwrites its group values.
        Entry e;
        // The entry reader has already recorded its reason in r.
        if (!readEntry(item.node, e, r))
            return false;
        list.append(e);
    }
    return r.ok();
}

// Only name, but, invert and turnOn are read; other items of a choice are ignored.
bool readBlock(const XmlNode &b, TBlock &block, Reader &r)
{
    for (const XmlItem &item : b.items()) {
        if (item.name == QLatin1String("name"))
            block.name = itemText(item);
        else if (item.name == QLatin1String("but"))
            r.number(item, block.but);
        else if (item.name == QLatin1String("invert"))
            r.number(item, block.invert);
        else if (item.name == QLatin1String("turnOn"))
            r.number(item, block.turnOn);
    }
    return r.ok();
}

// Both mbw and but fill mbw, so when both appear the later item wins. B items that are attributes
// or have no items are skipped; each other B adds one choice in document order.
bool readSwitchRow(const XmlNode &s, TSWMask &row, Reader &r)
{
    for (const XmlItem &item : s.items()) {
        const QString &n = item.name;
        if (n == QLatin1String("type"))
            row.type = itemText(item);
        else if (n == QLatin1String("name"))
            row.name = itemText(item);
        else if (n == QLatin1String("status"))
            r.number(item, row.status);
        else if (n == QLatin1String("mbr"))
            r.number(item, row.mbr);
        else if (n == QLatin1String("mbw") || n == QLatin1String("but"))
            r.number(item, row.mbw);
        else if (n == QLatin1String("turn"))
            r.number(item, row.turn);
        else if (n == QLatin1String("invert"))
            r.number(item, row.invert);
        else if (n == QLatin1String("B") && !item.isAttribute && hasChildNodes(item.node)) {
            // The limit counts every item of the choice, attributes included.
            if (item.node.items().size() > kMaxSwitchNodes)
                return r.fail(MeasurementDescription::tooLongMessage());
            TBlock block;
            if (!readBlock(item.node, block, r))
                return false;
            row.buttons.append(block);
        }
    }
    return r.ok();
}

// Numbers are written as attributes and texts as child elements; the readers take either form.
void writeNumber(XmlNode &node, const char *name, qint64 value)
{
    node.setAttribute(QLatin1String(name), QString::number(value));
}

void writeElement(XmlNode &node, const char *name, const QString &text)
{
    node.appendChild(QLatin1String(name)).setText(text);
}

// An empty list writes no group, not even its maddr.
void writeQuantities(XmlNode &root, const char *group, quint16 maddr, const QList<TMsrMask> &list)
{
    if (list.isEmpty())
        return;
    XmlNode g = root.appendChild(QLatin1String(group));
    writeNumber(g, "maddr", maddr);
    for (const TMsrMask &e : list) {
        XmlNode s = g.appendChild(QStringLiteral("S"));
        s.setAttribute(QStringLiteral("name"), e.name);
        writeNumber(s, "mfunc", e.mfunc);
        writeNumber(s, "mbaddr_kt", e.mbaddr_kt);
        writeNumber(s, "mbaddr", e.mbaddr);
        writeNumber(s, "mbaddr_angl", e.mbaddr_angl);
        writeNumber(s, "prec", e.prec);
        // Both units are followed by ';' even when empty, so splitUnits reads them back unchanged;
        // two empty units give ";;".
        writeElement(s, "L", e.unit1 + QLatin1Char(';') + e.unit2 + QLatin1Char(';'));
    }
}

void writeChecks(XmlNode &root, const MeasurementDescription &d)
{
    if (d.chk.isEmpty())
        return;
    XmlNode g = root.appendChild(QStringLiteral("CHK"));
    writeNumber(g, "maddr", d.chkMaddr);
    writeNumber(g, "timeaddr", d.timeaddr);
    for (const TCtrMask &e : d.chk) {
        XmlNode s = g.appendChild(QStringLiteral("S"));
        s.setAttribute(QStringLiteral("name"), e.name);
        writeNumber(s, "id", e.id);
        writeNumber(s, "mfunc", e.mfunc);
        s.setAttribute(QStringLiteral("type"), e.type);
        writeNumber(s, "mbaddr", e.mbaddr);
        // Only the items a type uses are written: bits, LSBFirst and L for bitfield; L for sel; pr
        // for float; L and pr for counter. Any other type gets just the common attributes.
        if (e.type == QLatin1String("bitfield")) {
            writeElement(s, "bits", QString::number(e.bits));
            writeElement(s, "LSBFirst", QString::number(e.LSBFirst));
            writeElement(s, "L", e.L);
        } else if (e.type == QLatin1String("sel")) {
            writeElement(s, "L", e.L);
        } else if (e.type == QLatin1String("float")) {
            writeElement(s, "pr", QString::number(e.pr));
        } else if (e.type == QLatin1String("counter")) {
            writeElement(s, "L", e.L);
            writeElement(s, "pr", QString::number(e.pr));
        }
    }
}

} // namespace

QString MeasurementDescription::tooLongMessage()
{
    return QStringLiteral("Длина данных больше максимально допустимой: 125");
}

void MeasurementDescription::ClearMeasurementDescription()
{
    *this = MeasurementDescription();
}

// Groups may come in any order and may repeat. MSR, calcMSR and CHK add to their lists, while
// SWITCH replaces the rows and the four addresses. A root attribute or an unknown group name fails
// the parse, though groups already read stay in the fields.
bool MeasurementDescription::ParseMeasurementDescription(const XmlDocument &document, QString *error)
{
    Reader r(error);
    const XmlNode root = document.root();
    // A null root reads as no groups.
    const QList<XmlItem> groups = root.isNull() ? QList<XmlItem>() : root.items();
    if (groups.isEmpty())
        return r.fail(QStringLiteral("the description holds no group"));
    for (const XmlItem &g : groups) {
        const QString &n = g.name;
        if (g.isAttribute)
            return r.fail(QStringLiteral("the description holds an unknown item %1").arg(n));
        if (n == QLatin1String("MSR") || n == QLatin1String("calcMSR")) {
            const bool measured = n == QLatin1String("MSR");
            // A single pointer for the only group item, maddr; which address it fills follows the
            // group name.
            quint16 *values[] = {measured ? &msrMaddr : &calcMaddr};
            if (!readGroup(g.node, measured ? msr : calcMsr, {QStringLiteral("maddr")}, values, r, readQuantity))
                return false;
        } else if (n == QLatin1String("CHK")) {
            quint16 *values[] = {&chkMaddr, &timeaddr};
            if (!readGroup(g.node, chk, {QStringLiteral("maddr"), QStringLiteral("timeaddr")}, values, r, readCheck))
                return false;
        } else if (n == QLatin1String("SWITCH")) {
            // Reset before reading, so a later SWITCH group replaces an earlier one rather than
            // adding to it.
            switches.clear();
            mrOn = mrOff = mwOn = mwOff = 0;
            const QList<XmlItem> items = g.node.items();
            // The count includes the address items as well as the rows.
            if (items.size() > kMaxSwitchNodes)
                return r.fail(tooLongMessage());
            quint16 *fields[] = {&mrOn, &mrOff, &mwOn, &mwOff};
            const QStringList names = {QStringLiteral("mrOn"), QStringLiteral("mrOff"), QStringLiteral("mwOn"),
                                       QStringLiteral("mwOff")};
            for (const XmlItem &item : items) {
                const int field = int(names.indexOf(item.name));
                if (field >= 0) {
                    r.number(item, *fields[field]);
                } else if (item.name == QLatin1String("S") && !item.isAttribute) {
                    // An S with no items carries nothing and is skipped.
                    if (!hasChildNodes(item.node))
                        continue;
                    TSWMask row;
                    // The row is appended before its result is checked, and the whole list is
                    // cleared on failure, so a failed SWITCH group leaves no rows.
                    const bool read = readSwitchRow(item.node, row, r);
                    switches.append(row);
                    if (!read) {
                        switches.clear();
                        return false;
                    }
                } else {
                    return r.fail(QStringLiteral("the group SWITCH holds an unknown item %1").arg(item.name));
                }
            }
            // An out-of-range address item does not stop the loop, so it is caught here.
            if (!r.ok())
                return false;
            m_switchGroup.clear();
            m_switchGroup.createRoot(QStringLiteral("MSRMASK")).appendCopy(g.node);
        } else {
            return r.fail(QStringLiteral("the description holds an unknown group %1").arg(n));
        }
    }
    return r.ok();
}

bool MeasurementDescription::parseReply(const QString &reply, QString *error)
{
    XmlDocument document;
    // Wrapping the reply in a declaration and an MSRMASK root makes its groups the root's items,
    // as in a stored file.
    const QString text = QLatin1String(XmlDocument::declaration()) + QStringLiteral("<MSRMASK>") + reply +
                         QStringLiteral("</MSRMASK>");
    if (!document.parseText(text, error))
        return false;
    return ParseMeasurementDescription(document, error);
}

XmlDocument MeasurementDescription::fixedSwitchGroup()
{
    // Built from this text on each call; the result of parseText is not checked.
    static const char *const text = R"(<MSRMASK><SWITCH mrOn="4446" mrOff="4447" mwOn="48" mwOff="49">
<S type="sel" name="Диспечерское управление" mbr="3211" mbw="3211">
<B name="Отключено" but="3" invert="1"/>
<B name="Включено с блокировками" but="3" invert="0"/>
<B name="Включено без блокировок" but="3" invert="0" turnOn="1"/>
</S>
<S type="str" name="---Состояние Выключателя---"/>
<S type="ind" name="Включение Разрешено" status="0" mbr="4451" reverse="0" but="1" invert="0"/>
<S type="ind" name="Командное Отключение" status="0" mbr="4455"/>
<S type="ind" name="Запрет Управления" status="2" mbr="4449" reverse="0" but="2" invert="1"/>
<S type="ind" name="Неисправность Выключателя" status="2" mbr="4448"/>
<S type="ind" name="Отказ Выключателя" status="2" mbr="4450"/>
<S type="ind" name="Внешнее Отключение" status="2" mbr="4452"/>
<S type="ind" name="Отключение от Защит" status="2" mbr="4453"/>
<S type="ind" name="Отключение от УРОВ" status="2" mbr="4454"/>
</SWITCH></MSRMASK>)";
    XmlDocument document;
    document.parseText(QString::fromUtf8(text));
    return document;
}

XmlDocument MeasurementDescription::toDocument() const
{
    XmlDocument document;
    XmlNode root = document.createRoot(QStringLiteral("MSRMASK"));
    writeQuantities(root, "MSR", msrMaddr, msr);
    writeQuantities(root, "calcMSR", calcMaddr, calcMsr);
    writeChecks(root, *this);
    // The SWITCH group is always written, even when the lists are empty. Groups come out in the
    // order MSR, calcMSR, CHK, SWITCH.
    const XmlDocument &panel = m_switchGroup.isEmpty() ? fixedSwitchGroup() : m_switchGroup;
    root.appendCopy(panel.root().firstChild(QStringLiteral("SWITCH")));
    return document;
}

namespace measurementfiles {

QString containerPath(const QString &workFolder)
{
    return withSlash(workFolder) + QStringLiteral("VLM.smr");
}

QString xmlPath(const QString &workFolder)
{
    return withSlash(workFolder) + QStringLiteral("VLM_smr.xml");
}

bool LoadMeasurementDescription(MeasurementDescription &description, const QString &workFolder, bool adminMode,
                                QString *error)
{
    // Cleared first, so nothing from an earlier load survives.
    description.ClearMeasurementDescription();
    QString path = containerPath(workFolder);
    // The XML file is tried only in administrator mode and only when the container is absent; the
    // container always wins.
    if (!QFileInfo::exists(path) && adminMode)
        path = xmlPath(workFolder);
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("no measurement description in %1").arg(workFolder);
        return false;
    }
    XmlDocument document;
    // A read or parse failure clears the description. An incomplete one stays as parsed, while the
    // call still returns false.
    if (!ReadDocumentFile(path, document, error) || !description.ParseMeasurementDescription(document, error)) {
        description.ClearMeasurementDescription();
        return false;
    }
    if (!description.isComplete()) {
        if (error)
            *error = QStringLiteral("the description lacks measured, calculated or check entries");
        return false;
    }
    return true;
}

bool SaveMeasurementDescription(const MeasurementDescription &description, const QString &path)
{
    return SaveDocumentFile(description.toDocument(), path);
}

} // namespace measurementfiles
