// Reading a settings description into the configuration: the document's
// root, its menus and each setting's first-time setup and value update.
#include "settings/configuration.h"
#include "settings/txmldata.h"

#include "common/numbers.h"
#include "common/xmldocument.h"

#include <limits>

namespace {

// An integer attribute: a text that is not a number reads as 0 (the
// devices' own rule); a number outside the field's width cannot stand.
bool readInt(const QString &text, qint64 lo, qint64 hi, qint64 &out)
{
    bool ok = false;
    const qint64 v = numbers::parseInt(text, &ok);
    // A text that does not parse stores 0 and counts as success; a parsed number must lie within
    // lo..hi. Example: "abc" gives 0 and true, "70000" with hi 0xFFFF gives 70000 and false.
    out = ok ? v : 0;
    return !ok || (v >= lo && v <= hi);
}

// Kept as qint64 so the upper bound of a 32-bit id fits the range check without overflow.
constexpr qint64 kU32 = std::numeric_limits<quint32>::max();

// Far beyond any device: a file that goes past them is refused rather than
// costing minutes and gigabytes.
constexpr int kMaxFileMenus = 1024;
constexpr int kMaxEntries = 4096; // settings of a menu, choices, items and ids of one list

// A list of exactly kMaxEntries elements passes; one more fails.
template <typename List> bool withinLimit(const List &list)
{
    return list.size() <= kMaxEntries;
}

bool readIdList(const QString &text, QList<qint64> &out, bool skipLoneZero)
{
    // For the provider attributes an empty text or a lone "0" means no id and appends nothing; the
    // other id lists store "0" as id 0.
    if (skipLoneZero && (text.isEmpty() || text == QLatin1String("0")))
        return true;
    // Empty pieces are dropped, so "5;;7;" yields 5 and 7. A piece outside 0..kU32 fails the list,
    // with the ids before it already appended to out.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        qint64 v = 0;
        if (!readInt(p, 0, kU32, v))
            return false;
        out.append(v);
    }
    return true;
}

QStringList splitList(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Unlike readIdList, empty pieces in the middle stay as empty choices and only one trailing
    // separator is dropped. Example: "a;;b;" gives "a", "", "b". An empty text gives no choices
    // rather than one empty one.
    QStringList parts = text.split(QLatin1Char(';'));
    if (text.endsWith(QLatin1Char(';')))
        parts.removeLast();
    return parts;
}

bool readEnumLists(const XmlNode &list, QList<TEnumList> &out)
{
    // Only the items of each list are counted here; the number of lists is checked by readSetting
    // after this returns.
    for (const XmlNode &e : list.children(QStringLiteral("enumList"))) {
        TEnumList el;
        el.name = e.attribute(QStringLiteral("name"));
        const QList<XmlNode> items = e.children(QStringLiteral("item"));
        if (!withinLimit(items))
            return false;
        for (const XmlNode &item : items) {
            qint64 idx = 0;
            // idx is stored as qint32, so it must fit that range.
            if (!readInt(item.attribute(QStringLiteral("idx")), std::numeric_limits<qint32>::min(),
                         std::numeric_limits<qint32>::max(), idx))
                return false;
            el.items.append(TItems{item.attribute(QStringLiteral("label")), qint32(idx)});
        }
        out.append(el);
    }
    return true;
}

bool readCells(const XmlNode &config, QList<TCell> &out)
{
    const QList<XmlNode> cells = config.children(QStringLiteral("Cell"));
    if (!withinLimit(cells))
        return false;
    for (const XmlNode &c : cells) {
        TCell cell;
        qint64 pos = 0;
        // pos must be a 1-based position no greater than kMaxTextLength. The extra pos < 1 catches
        // a non-numeric pos, which readInt accepts as 0.
        if (!readInt(c.attribute(QStringLiteral("pos")), 1, kMaxTextLength, pos) || pos < 1)
            return false;
        cell.pos = quint16(pos);
        const QList<XmlNode> letters = c.children(QStringLiteral("Letter"));
        if (!withinLimit(letters))
            return false;
        for (const XmlNode &l : letters) {
            const QString chr = l.attribute(QStringLiteral("chr"));
            // A Letter without chr refuses the Config; of a longer chr only the first character is
            // kept.
            if (chr.isEmpty())
                return false;
            TLetter letter;
            letter.chr = chr.at(0);
            const QList<XmlNode> values = l.children(QStringLiteral("StngVal"));
            if (!withinLimit(values))
                return false;
            for (const XmlNode &v : values) {
                qint64 id = 0, val = 0;
                // Each StngVal pairs a setting id with a 16-bit value; either one out of range
                // refuses the whole setting.
                if (!readInt(v.attribute(QStringLiteral("stngID")), 0, kU32, id) ||
                    !readInt(v.attribute(QStringLiteral("val")), 0, 0xFFFF, val))
                    return false;
                letter.values.append({quint32(id), quint16(val)});
            }
            cell.letters.append(letter);
        }
        out.append(cell);
    }
    return true;
}

// Reads the nodes of one "S"; false on a value that cannot stand, with the
// reason in why.
bool readSetting(const XmlNode &s, TXMLdata &d, QString &why)
{
    // Items come in document order. Attributes fill scalar fields, child elements other than list
    // and Config are ignored, and so are attribute names not listed here.
    for (const XmlItem &item : s.items()) {
        const QString &n = item.name;
        const QString &v = item.value;
        bool ok = true;
        if (!item.isAttribute) {
            if (n == QLatin1String("list"))
                ok = readEnumLists(item.node, d.enumLists);
            else if (n == QLatin1String("Config"))
                ok = readCells(item.node, d.cells);
        } else if (n == QLatin1String("name")) {
            // Only the name is trimmed; the other texts are kept exactly as written.
            d.name = v.trimmed();
        } else if (n == QLatin1String("type")) {
            d.type = v;
        } else if (n == QLatin1String("D")) {
            d.D = v;
        } else if (n == QLatin1String("V")) {
            d.V = v;
        } else if (n == QLatin1String("id")) {
            ok = readInt(v, 0, kU32, d.id);
        } else if (n == QLatin1String("mbaddr")) {
            // mbaddr alone accepts -1, which readMenu's quint16 cast stores as 0xFFFF.
            ok = readInt(v, -1, 0xFFFF, d.mbaddr);
        } else if (n == QLatin1String("linkedMenuIdx")) {
            ok = readInt(v, 0, 0xFFFF, d.linkedMenuIdx);
        } else if (n == QLatin1String("ro")) {
            ok = readInt(v, 0, 0xFFFF, d.ro);
        } else if (n == QLatin1String("pr")) {
            ok = readInt(v, 0, 15, d.pr);
        } else if (n == QLatin1String("PC")) {
            ok = readInt(v, 0, 0xFFFF, d.PC);
        } else if (n == QLatin1String("PV")) {
            ok = readInt(v, 0, 0xFFFF, d.PV);
        } else if (n == QLatin1String("phasesType")) {
            ok = readInt(v, 0, 0xFFFF, d.phasesType);
        } else if (n == QLatin1String("bits")) {
            ok = readInt(v, 0, 16, d.bits);
        } else if (n == QLatin1String("LSBFirst")) {
            ok = readInt(v, 0, 0xFFFF, d.LSBFirst);
        } else if (n == QLatin1String("nomCoefIStngID")) {
            ok = readInt(v, 0, kU32, d.nomCoefIStngID);
        } else if (n == QLatin1String("nomCoefUStngID")) {
            ok = readInt(v, 0, kU32, d.nomCoefUStngID);
        } else if (n == QLatin1String("min")) {
            d.min = numbers::parseDouble(v);
        } else if (n == QLatin1String("max")) {
            d.max = numbers::parseDouble(v);
        } else if (n == QLatin1String("L")) {
            d.L = splitList(v);
        } else if (n == QLatin1String("PLI")) {
            ok = readIdList(v, d.PLI, false);
        } else if (n == QLatin1String("PLS")) {
            ok = readIdList(v, d.PLS, false);
        } else if (n == QLatin1String("excludeListStngIDs")) {
            ok = readIdList(v, d.excludes, false);
        } else if (n == QLatin1String("maxItemIdxStngID") || n == QLatin1String("paseSelStngID") ||
                   n == QLatin1String("listOfValProvStngIDs") || n == QLatin1String("msrValListProvStngID")) {
            // These four attributes share d.providers, so a setting carrying several gets all
            // their ids appended in document order.
            ok = readIdList(v, d.providers, true);
        }
        if (!ok) {
            // An attribute failure means an out-of-range number; an element failure can also mean
            // too many entries inside it.
            why = item.isAttribute ? QStringLiteral("атрибут «%1» вне допустимых значений").arg(n)
                                   : QStringLiteral("элемент «%1»: число вне допустимых значений или больше %2 элементов")
                                         .arg(n).arg(kMaxEntries);
            return false;
        }
        // Checked after every item because several items append to the same lists (each list
        // element adds to enumLists, each provider attribute to providers). The item that pushes
        // one past kMaxEntries stops the read.
        if (!withinLimit(d.enumLists) || !withinLimit(d.cells) || !withinLimit(d.L) || !withinLimit(d.PLI) ||
            !withinLimit(d.PLS) || !withinLimit(d.providers) || !withinLimit(d.excludes)) {
            why = QStringLiteral("в «%1» больше %2 элементов").arg(n).arg(kMaxEntries);
            return false;
        }
    }
    return true;
}

} // namespace

// Walks one description document into a Configuration. As its friend it writes m_menus,
// m_deviceName, m_discSel and m_loadError directly. menuPlace and settingPlace follow the read
// position so that a failure can say where it happened.
class DescriptionReader
{
public:
    explicit DescriptionReader(Configuration &c) : config(c) {}
    bool readRoot(const XmlNode &root);
    bool readMenu(const XmlNode &smenu);
    bool readDescSel(const XmlNode &descsel);
    // The reason, after the place it was found at (menu, setting).
    bool fail(const QString &why)
    {
        // Only the first reason is kept: the callers above return false without adding their own,
        // and a fail call made later cannot overwrite it.
        if (config.m_loadError.isEmpty()) {
            QStringList where;
            if (!menuPlace.isEmpty())
                where.append(menuPlace);
            if (!settingPlace.isEmpty())
                where.append(settingPlace);
            // Example: "меню 2 «X», уставка 3 «Y» (id 40): <reason>", or the bare reason when the
            // failure lies outside any menu.
            config.m_loadError = where.isEmpty() ? why : where.join(QStringLiteral(", ")) + QStringLiteral(": ") + why;
        }
        return false;
    }

    Configuration &config;
    QString menuPlace, settingPlace;
};

bool DescriptionReader::readRoot(const XmlNode &root)
{
    // The root must be MENU. Its only allowed attribute is name, which sets the device name, and
    // any child other than SMENU, ANALOGSEL or DESCSEL refuses the document.
    if (root.isNull() || root.name() != QLatin1String("MENU"))
        return fail(QStringLiteral("корневой элемент не MENU"));
    for (const XmlItem &item : root.items()) {
        if (item.isAttribute) {
            if (item.name != QLatin1String("name"))
                return fail(QStringLiteral("неизвестный атрибут «%1» элемента MENU").arg(item.name));
            config.m_deviceName = item.value;
        } else if (item.name == QLatin1String("SMENU")) {
            if (!readMenu(item.node))
                return false;
        } else if (item.name == QLatin1String("ANALOGSEL")) {
            const QList<XmlItem> items = item.node.items();
            // ANALOGSEL's first item must be its L attribute. The list is wrapped as an AnalogSel
            // reply, so the file and the device reply go through one reader.
            if (items.isEmpty() || !items.first().isAttribute || items.first().name != QLatin1String("L"))
                return fail(QStringLiteral("ANALOGSEL без атрибута L"));
            if (!ReadAnalogSelReply(QStringLiteral("<AnalogSel>") + items.first().value + QStringLiteral("</AnalogSel>"),
                                    config.m_analogSel))
                return fail(QStringLiteral("список ANALOGSEL длиннее %1 имён").arg(kMaxAnalogNames));
        } else if (item.name == QLatin1String("DESCSEL")) {
            if (!readDescSel(item.node))
                return false;
        } else {
            return fail(QStringLiteral("неизвестный элемент «%1» в MENU").arg(item.name));
        }
    }
    return true;
}

bool DescriptionReader::readDescSel(const XmlNode &descsel)
{
    // Signals are collected in a local list and stored only after all of them pass, so the stored
    // list is never partly replaced.
    DiscSelList list;
    const QList<XmlNode> entries = descsel.children(QStringLiteral("P"));
    if (!withinLimit(entries))
        return fail(QStringLiteral("в DESCSEL больше %1 сигналов").arg(kMaxEntries));
    for (const XmlNode &p : entries) {
        TDiscSel e;
        qint64 M = 0, S = 0, Tab = 0, mbus = 0;
        // A signal without L also clears any list an earlier DESCSEL stored before this one
        // failed.
        if (!p.hasAttribute(QStringLiteral("L"))) {
            config.m_discSel.entries.clear();
            return fail(QStringLiteral("сигнал %1 в DESCSEL без атрибута L").arg(list.size() + 1));
        }
        e.label = p.attribute(QStringLiteral("L"));
        // M, S, Tab and mbus must each fit 16 bits. The signal number in the message is 1-based,
        // counted from the signals accepted so far.
        if (!readInt(p.attribute(QStringLiteral("M")), 0, 0xFFFF, M) ||
            !readInt(p.attribute(QStringLiteral("S")), 0, 0xFFFF, S) ||
            !readInt(p.attribute(QStringLiteral("Tab")), 0, 0xFFFF, Tab) ||
            !readInt(p.attribute(QStringLiteral("mbus")), 0, 0xFFFF, mbus))
            return fail(QStringLiteral("сигнал %1 в DESCSEL: число вне допустимых значений").arg(list.size() + 1));
        e.M = quint16(M);
        e.S = quint16(S);
        e.Tab = quint16(Tab);
        e.mbus = quint16(mbus);
        list.entries.append(e);
    }
    QString why;
    // An empty DESCSEL fails as well; isValid checks the whole list and puts its reason in why.
    if (list.isEmpty() || !list.isValid(&why)) {
        config.m_discSel.entries.clear();
        return fail(list.isEmpty() ? QStringLiteral("DESCSEL без сигналов P") : QStringLiteral("DESCSEL: ") + why);
    }
    config.m_discSel = list;
    return true;
}

bool DescriptionReader::readMenu(const XmlNode &smenu)
{
    Configuration &c = config;
    QString name, note;
    // pageReady turns true once both name and note have been seen, in either order. Until then any
    // other item refuses the menu.
    bool hasName = false, hasNote = false, pageReady = false;
    int currentRow = 0;
    SettingsMenu *menu = nullptr;
    for (const XmlItem &item : smenu.items()) {
        if (item.isAttribute && (item.name == QLatin1String("name") || item.name == QLatin1String("note"))) {
            (item.name == QLatin1String("name") ? name : note) = item.value;
            (item.name == QLatin1String("name") ? hasName : hasNote) = true;
            // A name or note repeated after the page is set changes only these locals, not the
            // page.
            if (!hasName || !hasNote || pageReady)
                continue;
            pageReady = true;
            // Each SMENU advances the shared counter, so menus fill pages in document order,
            // starting after the counter's value on entry.
            ++c.m_currentMenu;
            menuPlace = QStringLiteral("меню %1 «%2»").arg(c.m_currentMenu).arg(name);
            settingPlace.clear();
            if (c.m_currentMenu > kMaxFileMenus)
                return fail(QStringLiteral("больше %1 меню").arg(kMaxFileMenus));
            // Pages are appended up to this one, so a counter that jumps ahead leaves empty
            // SettingsMenu entries before it.
            while (c.m_menus.size() < c.m_currentMenu)
                c.m_menus.append(SettingsMenu());
            menu = &c.m_menus[c.m_currentMenu - 1];
            // A page whose caption still holds this name is kept as it is, with its tag,
            // visibility and shifted number. Otherwise it is built again. Example: name "Защиты"
            // on counter 3 gives caption "3. Защиты" and tag 3.
            if (!menu->hasPage || !menu->caption.contains(name)) {
                menu->hasPage = true;
                menu->name = name;
                menu->tag = c.m_currentMenu;
                menu->caption = QString::number(c.m_currentMenu) + QStringLiteral(". ") + name;
                menu->hint = note;
                // НАСТРОЙКА takes precedence over КОНФИГУРАЦИЯ when a name holds both; a service
                // menu starts hidden unless admin mode is on.
                menu->is.MenuKind = name.contains(QStringLiteral("НАСТРОЙКА"))      ? MenuService
                                    : name.contains(QStringLiteral("КОНФИГУРАЦИЯ")) ? MenuConfiguration
                                                                                    : MenuOrdinary;
                menu->visible = menu->is.MenuKind != MenuService || c.m_adminMode;
            }
            continue;
        }
        if (!pageReady) {
            // The counter has not advanced for this menu, so the place names it as the next
            // number.
            menuPlace = QStringLiteral("меню %1").arg(c.m_currentMenu + 1);
            return fail(QStringLiteral("атрибуты name и note не стоят первыми"));
        }
        if (item.isAttribute) {
            qint64 v = 0;
            bool ok = true;
            // Menu attributes not listed here are ignored, and a non-numeric value stores 0.
            if (item.name == QLatin1String("index")) {
                ok = readInt(item.value, 0, 0xFFFF, v);
                menu->is.index = quint16(v);
            } else if (item.name == QLatin1String("stage")) {
                ok = readInt(item.value, 0, 0xFFFF, v);
                menu->is.stage = quint16(v);
            } else if (item.name == QLatin1String("maxStageStngID")) {
                ok = readInt(item.value, 0, kU32, v);
                menu->is.maxStageStngID = quint32(v);
            } else if (item.name == QLatin1String("menuID")) {
                ok = readInt(item.value, 0, 0xFFFF, v);
                menu->is.menuID = quint16(v);
            }
            if (!ok)
                return fail(QStringLiteral("атрибут «%1» вне допустимых значений").arg(item.name));
            continue;
        }
        // Child elements other than S are skipped.
        if (item.name != QLatin1String("S"))
            continue;
        settingPlace = QStringLiteral("уставка %1").arg(currentRow + 1);
        // currentRow counts the rows already taken, so the S after the 4096th refuses the menu.
        if (currentRow >= kMaxEntries)
            return fail(QStringLiteral("в меню больше %1 уставок").arg(kMaxEntries));
        if (item.node.attributes().isEmpty())
            return fail(QStringLiteral("элемент S без атрибутов"));
        TXMLdata d;
        QString why;
        const bool read = readSetting(item.node, d, why);
        // The place is set again after reading, so a failure reported by readSetting names the
        // setting and its id as far as they were read.
        settingPlace = QStringLiteral("уставка %1 «%2» (id %3)").arg(currentRow + 1).arg(d.name).arg(d.id);
        if (!read)
            return fail(why);
        const TLineType type = lineTypeFromName(d.type);
        if (type == Fvoid)
            return fail(QStringLiteral("неизвестный тип «%1»").arg(d.type));
        ++currentRow;
        // The page having fewer rows than this position means the row is new; on a re-read the
        // existing row is updated in place and must keep its line type.
        const bool firstTime = menu->rows.size() < currentRow;
        if (firstTime)
            menu->rows.append(SettingRow());
        SettingRow &row = menu->rows[currentRow - 1];
        if (!firstTime && row.lineType != type)
            return fail(QStringLiteral("тип уставки изменился при повторном чтении"));
        row.menuNumber = c.m_currentMenu;
        row.rowNumber = currentRow;
        row.lineType = type;
        row.name = d.name;
        row.id = quint32(d.id);
        row.mbaddr = quint16(d.mbaddr);
        row.linkedMenuIdx = quint16(d.linkedMenuIdx);
        row.ro = quint16(d.ro);
        // setupSetting takes 0-based indexes, while the row keeps the 1-based menuNumber and
        // rowNumber set above.
        if (!c.setupSetting(RowRef{c.m_currentMenu - 1, currentRow - 1}, d, firstTime))
            return fail(QStringLiteral("значения не подходят к типу «%1»").arg(d.type));
    }
    settingPlace.clear();
    if (!pageReady) {
        menuPlace = QStringLiteral("меню %1").arg(c.m_currentMenu + 1);
        return fail(QStringLiteral("нет атрибутов name и note"));
    }
    // A re-read keeps the rows hidden by the links, and their numbering.
    c.renumberRows(c.m_currentMenu - 1);
    // A menu without any S loses its kind.
    if (menu->rows.isEmpty())
        menu->is.MenuKind = MenuUnset;
    return true;
}

bool Configuration::LoadDescription(const XmlDocument &document, LoadMode mode)
{
    // Cleared first so that the first-reason rule in fail applies to this load alone.
    m_loadError.clear();
    m_loadMode = mode;
    // A Reread leaves the complete state as it is; the other modes mark the configuration
    // incomplete until the caller ends the load.
    if (mode != Reread)
        setCompleteState(false);
    // The earlier quiet state is restored rather than cleared, so a load inside a quiet phase
    // stays quiet; per-row signals are held back while reading and replaced by the notifications
    // below.
    const bool quietBefore = m_quiet;
    m_quiet = true;
    DescriptionReader reader(*this);
    // A settings description never carries a DTD; entities it declared would
    // stay in the values as literal text.
    const bool ok = document.hasDoctype() ? reader.fail(QStringLiteral("объявление типа документа (DOCTYPE)"))
                                          : reader.readRoot(document.root());
    m_quiet = quietBefore;
    // A re-read refreshes one page's rows in place; anything else builds pages.
    if (mode == Reread && m_currentMenu >= 1 && m_currentMenu <= m_menus.size()) {
        for (int r = 0; r < m_menus.at(m_currentMenu - 1).rows.size(); ++r)
            notifyRow(RowRef{m_currentMenu - 1, r});
    } else {
        Q_EMIT pagesChanged();
    }
    return ok;
}
