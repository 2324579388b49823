/*
 * Keeps the device's settings as two copies of the settings description, a working one and a
 * committed one, and answers both protocols from them. load copies the document into both copies
 * and maps each Modbus holding register to the menu, row and offset of its setting. readRegister
 * and writeRegisters use that map, converting between a setting's text value and register words in
 * encodeRegister and decodeRegisters. Text commands find a setting by menu index and id. store
 * checks each new value by its type before writing it on the node. A float tied to a phase
 * selection is scaled by the nominal factor of the chosen input, which is found by following
 * provider ids between settings.
 */
#include "settingsstore.h"

#include "xmlutil.h"
#include "common/codec.h"
#include "common/numbers.h"

#include <QMap>
#include <cmath>

namespace {

// Splits a ';'-separated list and drops one trailing empty item: "a;b;" gives two items and an
// empty text gives none.
QStringList splitList(const QString &text)
{
    QStringList parts = text.split(QLatin1Char(';'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

int attrInt(const XmlNode &node, const char *name)
{
    return int(numbers::parseInt(node.attribute(QString::fromLatin1(name))));
}

// The raw value of a setting. Text that contains an 'x' is read as hex after its first two
// characters, so "0x1F" gives 31; any other text goes to numbers::parseInt.
int64_t valueOf(const XmlNode &s)
{
    const QString v = s.attribute(QStringLiteral("V"));
    if (v.contains(QLatin1Char('x')))
        return v.mid(2).toLongLong(nullptr, 16);
    return numbers::parseInt(v);
}

// Strings and order codes span eight registers of two bytes each, so 16 bytes; every other type
// takes one register.
int registerCount(const QString &type)
{
    return type == QLatin1String("string") || type == QLatin1String("orderCode") ? 8 : 1;
}

} // namespace

bool SettingsStore::load(const XmlDocument &menuDocument, QString *error)
{
    if (menuDocument.isEmpty() || menuDocument.root().name() != QLatin1String("MENU")) {
        *error = QStringLiteral("the settings description has no MENU root");
        return false;
    }
    // Both copies start out equal, so a revert right after load restores the loaded values.
    m_working = menuDocument;
    m_committed = menuDocument;
    // The register map is rebuilt from scratch. A row whose mbaddr is outside 0..65534 gets no
    // registers, and a later row at an address already taken replaces the earlier one, because
    // QHash::insert overwrites.
    m_registers.clear();
    const QList<XmlNode> menus = m_working.root().children(QStringLiteral("SMENU"));
    for (int m = 0; m < menus.size(); ++m) {
        const QList<XmlNode> rows = menus[m].children(QStringLiteral("S"));
        for (int r = 0; r < rows.size(); ++r) {
            const int addr = attrInt(rows[r], "mbaddr");
            if (addr < 0 || addr >= 65535)
                continue;
            // A string at mbaddr 100 fills addresses 100 to 107 with offsets 0 to 7.
            const int n = registerCount(rows[r].attribute(QStringLiteral("type")));
            for (int k = 0; k < n; ++k)
                m_registers.insert(addr + k, Place{m, r, k});
        }
    }
    return true;
}

// Positions index into the working copy; a menu or row out of range yields a default XmlNode
// through QList::value.
XmlNode SettingsStore::setting(int menu, int row) const
{
    return m_working.root().children(QStringLiteral("SMENU")).value(menu).children(QStringLiteral("S")).value(row);
}

QStringList SettingsStore::analogNames() const
{
    return splitList(m_working.root().firstChild(QStringLiteral("ANALOGSEL")).attribute(QStringLiteral("L")));
}

// The list of selectable signals in the settings description is what the
// configurator builds from the device's IO and PROTECT elements; the device
// gives those elements back so that a full read rebuilds the same list.
QString SettingsStore::descSelReply() const
{
    // A reply given through setDescSelReply takes the place of the one built from DESCSEL.
    if (!m_descSel.isEmpty())
        return m_descSel;
    const QList<XmlNode> menus = m_working.root().children(QStringLiteral("SMENU"));
    const QList<XmlNode> entries =
        m_working.root().firstChild(QStringLiteral("DESCSEL")).children(QStringLiteral("P"));
    // The first P entry is not a signal. Its Tab gives the index where the IO entries begin, at
    // least 1, and the entries from 1 up to that index describe protection stages.
    const int firstIo = entries.isEmpty() ? 1 : qMax(1, attrInt(entries[0], "Tab"));

    QMap<int, QList<XmlNode>> protect; // ordinal -> its entries, one per stage
    for (int i = 1; i < qMin(firstIo, int(entries.size())); ++i)
        protect[attrInt(entries[i], "M")].append(entries[i]);
    QString out = QStringLiteral("<DESCSEL>");
    if (!protect.isEmpty()) {
        out += QStringLiteral("<PROTECT>");
        const int last = protect.lastKey();
        // The loop runs from ordinal 1 to the largest ordinal seen, so ordinals below 1 are never
        // written.
        for (int c = 1; c <= last; ++c) {
            const QList<XmlNode> group = protect.value(c);
            if (group.isEmpty()) { // an ordinal no menu has: keep the numbering
                out += QStringLiteral("<P M=\"65535\" L=\"-\" mbus=\"0\"/>");
                continue;
            }
            const XmlNode &e = group.first();
            const int stage = attrInt(e, "S");
            QString label = e.attribute(QStringLiteral("L"));
            // Only the first entry of a multi-stage group is written, with the first occurrence of
            // its stage number plus one turned into '?': stage 0 with the label "I>1" becomes
            // "I>?".
            if (group.size() > 1) {
                const int at = label.indexOf(QString::number(stage + 1));
                if (at >= 0)
                    label.replace(at, QString::number(stage + 1).size(), QStringLiteral("?"));
            }
            // Tab counts menus from 1, so Tab 2 takes the index attribute of the second SMENU.
            const int menuIndex = attrInt(menus.value(attrInt(e, "Tab") - 1), "index");
            // mbus is reduced by 256 per stage: mbus 773 at stage 3 is written as 5.
            out += QStringLiteral("<P M=\"%1\" L=\"%2\" mbus=\"%3\"/>")
                       .arg(menuIndex)
                       .arg(xmlutil::escape(label))
                       .arg(attrInt(e, "mbus") - 256 * stage);
        }
        out += QStringLiteral("</PROTECT>");
    }
    out += QStringLiteral("<IO>");
    int slot = -1;
    // A new SLOT element opens whenever Tab differs from that of the previous IO entry, so entries
    // must be ordered by Tab to share one slot.
    for (int i = firstIo; i < entries.size(); ++i) {
        const XmlNode &e = entries[i];
        const int tab = attrInt(e, "Tab");
        if (tab != slot) {
            if (slot != -1)
                out += QStringLiteral("</SLOT>");
            slot = tab;
            out += QStringLiteral("<SLOT index=\"%1\">").arg(slot);
        }
        QString name = e.attribute(QStringLiteral("L"));
        // A label that starts with its slot number loses that number: slot 3 with "3DI1" becomes
        // "DI1". Labels in slot 0 stay whole.
        if (slot != 0 && name.startsWith(QString::number(slot)))
            name.remove(0, QString::number(slot).size());
        out += QStringLiteral("<%1 index=\"%2\" name=\"%3\"/>")
                   .arg(attrInt(e, "S") == 2 ? QStringLiteral("OUTPUT") : QStringLiteral("INPUT"))
                   .arg(attrInt(e, "M"))
                   .arg(xmlutil::escape(name));
    }
    if (slot != -1)
        out += QStringLiteral("</SLOT>");
    return out + QStringLiteral("</IO></DESCSEL>");
}

std::optional<QString> SettingsStore::valueByName(const QString &name) const
{
    // Names are compared after trimming, and the first match in menu and row order wins.
    for (const XmlNode &m : m_working.root().children(QStringLiteral("SMENU")))
        for (const XmlNode &s : m.children(QStringLiteral("S")))
            if (s.attribute(QStringLiteral("name")).trimmed() == name)
                return s.attribute(QStringLiteral("V"));
    return std::nullopt;
}

QString SettingsStore::analogSelReply() const
{
    QString out = QStringLiteral("<AnalogSel>");
    for (const QString &name : analogNames())
        out += name + QLatin1Char(';');
    return out + QStringLiteral("</AnalogSel>");
}

QString SettingsStore::mainReply() const
{
    QString out = QStringLiteral("<MENU>");
    for (const XmlNode &m : m_working.root().children(QStringLiteral("SMENU")))
        out += QStringLiteral("%1 %2;").arg(attrInt(m, "index")).arg(attrInt(m, "stage"));
    return out + QStringLiteral("</MENU>");
}

std::optional<QString> SettingsStore::subItemsReply(int index, int stage) const
{
    // Only the first SMENU whose index and stage both match is rendered.
    for (const XmlNode &m : m_working.root().children(QStringLiteral("SMENU")))
        if (attrInt(m, "index") == index && attrInt(m, "stage") == stage)
            return xmlutil::renderElement(m);
    return std::nullopt;
}

// Matches the menu's index attribute, not its position. When menuPos is given, it receives the
// position of the menu where the id was found. A null node means no match.
XmlNode SettingsStore::findById(int menuIndex, uint32_t id, int *menuPos) const
{
    const QList<XmlNode> menus = m_working.root().children(QStringLiteral("SMENU"));
    for (int m = 0; m < menus.size(); ++m) {
        if (attrInt(menus[m], "index") != menuIndex)
            continue;
        for (const XmlNode &s : menus[m].children(QStringLiteral("S")))
            if (uint32_t(numbers::parseInt(s.attribute(QStringLiteral("id")))) == id) {
                if (menuPos)
                    *menuPos = m;
                return s;
            }
    }
    return XmlNode();
}

QString SettingsStore::setFromText(Command command, int menuIndex, uint32_t id, const QStringList &values)
{
    // The checks run in this order: existence, read-only, command against type, then a value being
    // present. Only after all of them does store check the value itself.
    XmlNode s = findById(menuIndex, id);
    if (s.isNull())
        return QStringLiteral("ERROR NO SUCH SETTING");
    const QString type = s.attribute(QStringLiteral("type"));
    if (attrInt(s, "ro") == 1 || type == QLatin1String("orderCode"))
        return QStringLiteral("ERROR READ ONLY");
    const bool isString = type == QLatin1String("string");
    const bool isPhases = type == QLatin1String("phases");
    // SETSSTR fits only string settings, SETPHASES only phases settings, and SETSVAL only the
    // remaining types.
    if ((command == Command::String) != isString || (command == Command::Phases) != isPhases)
        return QStringLiteral("ERROR WRONG COMMAND FOR TYPE");
    if (values.isEmpty())
        return QStringLiteral("ERROR NO VALUE");
    return store(s, type, values);
}

// Checks a value in its text form and keeps it; "OK" or the reason.
QString SettingsStore::store(XmlNode s, const QString &type, const QStringList &values) const
{
    bool ok = false;
    // Only the first value is used, except by phases, which take one value per phase.
    const QString &v = values.first();
    if (type == QLatin1String("string")) {
        // Strings of more than 13 characters are refused, although the registers carry 16 bytes.
        if (v.size() > 13)
            return QStringLiteral("ERROR TEXT TOO LONG");
        s.setAttribute(QStringLiteral("V"), v);
        return QStringLiteral("OK");
    }
    if (type == QLatin1String("phases")) {
        const int pc = attrInt(s, "PC"), pv = attrInt(s, "PV");
        // PLI lists PV allowed positions per phase, one phase after another; PLS is rebuilt in the
        // form "a;b;c;".
        const QStringList pli = splitList(s.attribute(QStringLiteral("PLI")));
        if (values.size() != pc)
            return QStringLiteral("ERROR PHASE COUNT");
        QString pls;
        for (int j = 0; j < pc; ++j) {
            const int pos = values[j].toInt(&ok);
            // Position 0 is always accepted. Otherwise phase j must pick from PLI items j*PV to
            // j*PV+PV-1, so with PV 4 the second phase picks from items 4 to 7.
            if (!ok || (pos != 0 && !pli.mid(j * pv, pv).contains(QString::number(pos))))
                return QStringLiteral("ERROR BAD PHASE CHOICE");
            pls += QString::number(pos) + QLatin1Char(';');
        }
        s.setAttribute(QStringLiteral("PLS"), pls);
        return QStringLiteral("OK");
    }
    if (type == QLatin1String("float")) {
        const double x = numbers::parseDouble(v, &ok);
        const double min = numbers::parseDouble(s.attribute(QStringLiteral("min")));
        const double max = numbers::parseDouble(s.attribute(QStringLiteral("max")));
        // The bounds get a slack of 1e-9 times the range width, and never less than 1e-9, so a
        // value rounded on its way through registers still passes: with min 0 and max 100, values
        // up to 100.0000001 are accepted.
        const double slack = 1e-9 * qMax(1.0, std::fabs(max - min));
        if (!ok || x < min - slack || x > max + slack)
            return QStringLiteral("ERROR OUT OF RANGE");
        s.setAttribute(QStringLiteral("V"), numbers::format(x));
        return QStringLiteral("OK");
    }
    const qint64 n = numbers::parseInt(v, &ok);
    if (!ok)
        return QStringLiteral("ERROR NOT A NUMBER");
    qint64 limit = 65535;
    // sel accepts an index into L. bitfield accepts values up to 2^bits-1, with bits clamped to
    // 0..16, so 16 bits give 65535. listSel accepts an index into its enumList items. An empty
    // list leaves the limit at -1, which refuses every value.
    if (type == QLatin1String("sel"))
        limit = splitList(s.attribute(QStringLiteral("L"))).size() - 1;
    else if (type == QLatin1String("bitfield"))
        limit = (1 << qBound(0, attrInt(s, "bits"), 16)) - 1;
    else if (type == QLatin1String("listSel"))
        limit = s.firstChild(QStringLiteral("list")).children(QStringLiteral("enumList")).size() - 1;
    if (n < 0 || n > limit)
        return QStringLiteral("ERROR OUT OF RANGE");
    // A discrete value must also be a signal code that isSignalCode accepts.
    if (type == QLatin1String("discrete") && !isSignalCode(n))
        return QStringLiteral("ERROR NO SUCH SIGNAL");
    s.setAttribute(QStringLiteral("V"), QString::number(n));
    return QStringLiteral("OK");
}

// A discrete setting names one of the selectable signals, or none (0).
bool SettingsStore::isSignalCode(qint64 code) const
{
    if (code == 0)
        return true;
    // Codes are built from the DESCSEL entries, laid out as descSelReply reads them; entry 0 only
    // gives the first IO index.
    const QList<XmlNode> entries =
        m_working.root().firstChild(QStringLiteral("DESCSEL")).children(QStringLiteral("P"));
    const int firstIo = entries.isEmpty() ? 1 : attrInt(entries[0], "Tab");
    for (int i = 1; i < entries.size(); ++i) {
        const int m = attrInt(entries[i], "M"), s = attrInt(entries[i], "S");
        // Protection entries code as S*2048 + M*8, so M 3 and S 1 give 2072. IO entries code as
        // M*128 + Tab*8 + S, so M 2, Tab 3 and S 1 give 281.
        if (code == (i < firstIo ? s * 2048 + m * 8 : m * 128 + attrInt(entries[i], "Tab") * 8 + s))
            return true;
    }
    return false;
}

// Whole-document copies: commit makes the working values the committed ones, and revert drops
// every change since the last commit or load.
void SettingsStore::commit()
{
    m_committed = m_working;
}

void SettingsStore::revert()
{
    m_working = m_committed;
}

uint16_t SettingsStore::encodeRegister(const XmlNode &s, int offset) const
{
    const QString type = s.attribute(QStringLiteral("type"));
    if (type == QLatin1String("string") || type == QLatin1String("orderCode")) {
        // The text is trimmed, encoded in cp1251, cut to 16 bytes and zero-padded. Register k
        // holds bytes 2k and 2k+1, high byte first, so "AB" reads as 0x4142 at offset 0.
        QByteArray bytes = cp1251::encode(s.attribute(QStringLiteral("V")).trimmed()).left(16);
        bytes.append(16 - bytes.size(), '\0');
        return uint16_t(uint8_t(bytes[2 * offset]) << 8 | uint8_t(bytes[2 * offset + 1]));
    }
    if (type == QLatin1String("float")) {
        // The register carries the value as shown: scaled, to pr decimals.
        const int pr = attrInt(s, "pr");
        // The value is scaled by scaleOf and rounded half-even to pr decimals, then sent as a
        // whole number of 10^-pr units. A negative result keeps its low 16 bits, so -1.5 with pr 1
        // becomes -15, which is 0xFFF1.
        const double shown = numbers::roundHalfEven(numbers::parseDouble(s.attribute(QStringLiteral("V"))) * scaleOf(s), pr);
        return uint16_t(int64_t(numbers::roundHalfEven(shown * std::pow(10.0, pr))) & 0xFFFF);
    }
    if (type == QLatin1String("phases")) {
        const QStringList pls = splitList(s.attribute(QStringLiteral("PLS")));
        uint16_t packed = 0;
        // Packs the first three PLS positions, five bits each, with phase j at bit 5j: "1;2;3;"
        // packs to 1 + 64 + 3072 = 3137.
        for (int j = 0; j < qMin(3, int(pls.size())); ++j)
            packed |= uint16_t((pls[j].toInt() & 0x1F) << (5 * j));
        return packed;
    }
    return uint16_t(valueOf(s) & 0xFFFF);
}

// ---- Scaled thresholds: a float whose phase selection has chosen an input is
// shown, and travels over Modbus, multiplied by that input's nominal value.

XmlNode SettingsStore::findSetting(uint32_t id) const
{
    for (const XmlNode &m : m_working.root().children(QStringLiteral("SMENU"))) {
        // A setting id carries its menu's menuID in its upper 16 bits, so only menus with that
        // menuID are searched: id 0x00030007 looks in menuID 3.
        if (uint32_t(attrInt(m, "menuID")) != id >> 16)
            continue;
        for (const XmlNode &s : m.children(QStringLiteral("S")))
            if (uint32_t(numbers::parseInt(s.attribute(QStringLiteral("id")))) == id)
                return s;
    }
    return XmlNode();
}

// The settings a setting names as its providers that are of these types, in order.
QList<XmlNode> SettingsStore::providers(const XmlNode &s, const QStringList &types) const
{
    // The provider attributes are read in this fixed order, and the ids within one attribute in
    // their listed order; callers that take the first match depend on this order.
    static const char *const names[] = {"maxItemIdxStngID", "paseSelStngID", "listOfValProvStngIDs",
                                        "msrValListProvStngID"};
    QList<XmlNode> out;
    for (const char *name : names) {
        for (const QString &id : s.attribute(QString::fromLatin1(name)).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const XmlNode p = findSetting(uint32_t(numbers::parseInt(id)));
            // Ids that resolve to no setting, or to a setting of another type, are skipped.
            if (!p.isNull() && types.contains(p.attribute(QStringLiteral("type"))))
                out.append(p);
        }
    }
    return out;
}

// The input a measurement-input setting has chosen, by its label in the list
// its list selection offers.
QString SettingsStore::inputText(const XmlNode &msrInp) const
{
    // The first listSel provider picks, by its value, one enumList of its list. The item in that
    // enumList whose idx equals this setting's value gives the label. An empty text means there
    // was no list, no such enumList or no such item.
    const QList<XmlNode> lists = providers(msrInp, {QStringLiteral("listSel")});
    if (lists.isEmpty())
        return QString();
    const XmlNode chosen = lists.first().firstChild(QStringLiteral("list")).children(QStringLiteral("enumList"))
                               .value(int(valueOf(lists.first())));
    for (const XmlNode &item : chosen.children(QStringLiteral("item")))
        if (numbers::parseInt(item.attribute(QStringLiteral("idx"))) == valueOf(msrInp))
            return item.attribute(QStringLiteral("label"));
    return QString();
}

double SettingsStore::scaleOf(const XmlNode &floatSetting) const
{
    // Only a float with exactly one phases provider is scaled; with none or several, the factor
    // stays 1.
    const QList<XmlNode> phases = providers(floatSetting, {QStringLiteral("phases")});
    if (phases.size() != 1)
        return 1.0;
    const QStringList names = analogNames();
    // Uses the first position that indexes the analog names and skips 0 and any position out of
    // range: with PLS "0;3;" the name at index 3 is used.
    for (const QString &pos : splitList(phases.first().attribute(QStringLiteral("PLS")))) {
        const int p = pos.toInt();
        if (p > 0 && p < names.size()) {
            // seen starts empty for each lookup and keeps factorOf from looping between phase
            // selections.
            QList<uint32_t> seen;
            return factorOf(names.at(p), phases.first(), seen);
        }
    }
    return 1.0;
}

// The nominal factor of the input of that name among the phase selection's
// providers (asking phase selections it draws on, once each); 1 when none.
double SettingsStore::factorOf(const QString &input, const XmlNode &phases, QList<uint32_t> &seen) const
{
    // The id is recorded before the providers are walked, so a phase selection that leads back to
    // itself, directly or through others, is not entered again.
    seen.append(uint32_t(numbers::parseInt(phases.attribute(QStringLiteral("id")))));
    // phasesType 1 means current and 2 means voltage; 0 decides by whether the input label starts
    // with 'I' or 'U'.
    const int kind = attrInt(phases, "phasesType");
    for (const XmlNode &p : providers(phases, {QStringLiteral("msrInp"), QStringLiteral("phases")})) {
        if (p.attribute(QStringLiteral("type")) == QLatin1String("phases")) {
            if (seen.contains(uint32_t(numbers::parseInt(p.attribute(QStringLiteral("id"))))))
                continue;
            const double f = factorOf(input, p, seen);
            // The first nested selection that gives a factor other than 1 wins; a result of 1 lets
            // the search go on.
            if (f != 1.0)
                return f;
            continue;
        }
        // A measurement input counts only when the input it chose carries the same label.
        if (inputText(p) != input)
            continue;
        const bool current = kind == 1 || (kind == 0 && input.startsWith(QLatin1Char('I')));
        const bool voltage = kind == 2 || (kind == 0 && input.startsWith(QLatin1Char('U')));
        // Any other phasesType, or a kind-0 label starting with neither 'I' nor 'U', gives 1 at
        // once without looking further.
        if (!current && !voltage)
            return 1.0;
        // The nominal setting is a sel whose value picks an entry of its L list; the text of that
        // entry is the factor.
        const XmlNode nominal = findSetting(uint32_t(numbers::parseInt(
            p.attribute(current ? QStringLiteral("nomCoefIStngID") : QStringLiteral("nomCoefUStngID")))));
        const QString text = splitList(nominal.attribute(QStringLiteral("L"))).value(int(valueOf(nominal)));
        // The configurator holds the factor as a 32-bit float.
        const double f = double(float(numbers::parseDouble(text)));
        // A zero factor counts as 1, which keeps decodeRegisters from dividing by zero.
        return f == 0 ? 1.0 : f;
    }
    return 1.0;
}

std::optional<uint16_t> SettingsStore::readRegister(int address) const
{
    const auto it = m_registers.constFind(address);
    if (it == m_registers.constEnd())
        return std::nullopt;
    // Place holds positions, so the lookup goes through the working copy and reflects uncommitted
    // changes.
    return encodeRegister(setting(it->menu, it->row), it->offset);
}

// Applies registers starting at the setting's first one; consumed tells how
// many registers the setting took. 0 or a Modbus exception code.
int SettingsStore::decodeRegisters(XmlNode s, int offset, const QList<uint16_t> &values, int *consumed)
{
    const QString type = s.attribute(QStringLiteral("type"));
    // Read-only settings and order codes give exception 4 before anything else is checked.
    if (attrInt(s, "ro") == 1 || type == QLatin1String("orderCode"))
        return 4;
    *consumed = registerCount(type);
    // A write must start at a setting's first register and cover all of its registers; starting
    // inside a string or running short gives exception 3.
    if (offset != 0 || values.size() < *consumed)
        return 3;
    const uint16_t r = values.first();
    QString text;
    if (type == QLatin1String("string")) {
        QByteArray bytes;
        // The registers are split high byte first into 16 bytes, cut at the first zero byte and
        // decoded from cp1251. The text then goes through store, whose length check turns more
        // than 13 characters into exception 3.
        for (int k = 0; k < 8; ++k)
            bytes.append(char(values[k] >> 8)).append(char(values[k] & 0xFF));
        const int zero = bytes.indexOf('\0');
        return store(s, type, {cp1251::decode(zero < 0 ? bytes : bytes.left(zero)).trimmed()}) == QLatin1String("OK")
                   ? 0 : 3;
    }
    QStringList args;
    if (type == QLatin1String("phases")) {
        // Each of the PC phases takes five bits, phase j starting at bit 5j, which reverses
        // encodeRegister.
        for (int j = 0; j < attrInt(s, "PC"); ++j)
            args << QString::number((r >> (5 * j)) & 0x1F);
    } else if (type == QLatin1String("float")) {
        int raw = r;
        // Register words are read as signed only when the setting allows negative values: with min
        // below 0, 0xFFF1 reads as -15. With pr 1 that becomes -1.5, and then the scale is divided
        // out.
        if (numbers::parseDouble(s.attribute(QStringLiteral("min"))) < 0 && raw > 32767)
            raw -= 65536;
        args << numbers::format(raw / std::pow(10.0, attrInt(s, "pr")) / scaleOf(s));
    } else {
        args << QString::number(r);
    }
    // Any refusal by store becomes exception 3.
    return store(s, type, args) == QLatin1String("OK") ? 0 : 3;
}

int SettingsStore::writeRegisters(int address, const QList<uint16_t> &values)
{
    // Walks the run one setting at a time, each taking as many words as it spans: a string at 100
    // followed by a number at 108 takes words 0 to 7 and then word 8. An empty run writes nothing
    // and succeeds.
    int k = 0;
    while (k < values.size()) {
        const auto it = m_registers.constFind(address + k);
        // A gap in the map ends the write with exception 2. Settings written before the failing
        // one stay changed in the working copy.
        if (it == m_registers.constEnd())
            return 2;
        int consumed = 1;
        if (const int code = decodeRegisters(setting(it->menu, it->row), it->offset, values.mid(k), &consumed))
            return code;
        k += consumed;
    }
    return 0;
}
