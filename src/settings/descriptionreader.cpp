// Reading a settings description into the configuration: the document's
// root, its menus and each setting's first-time setup and value update.
#include "configuration.h"
#include "txmldata.h"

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
    out = ok ? v : 0;
    return !ok || (v >= lo && v <= hi);
}

constexpr qint64 kU32 = std::numeric_limits<quint32>::max();

bool readIdList(const QString &text, QList<qint64> &out, bool skipLoneZero)
{
    if (skipLoneZero && (text.isEmpty() || text == QLatin1String("0")))
        return true;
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
    QStringList parts = text.split(QLatin1Char(';'));
    if (text.endsWith(QLatin1Char(';')))
        parts.removeLast();
    return parts;
}

bool readEnumLists(const XmlNode &list, QList<TEnumList> &out)
{
    for (const XmlNode &e : list.children(QStringLiteral("enumList"))) {
        TEnumList el;
        el.name = e.attribute(QStringLiteral("name"));
        for (const XmlNode &item : e.children(QStringLiteral("item"))) {
            qint64 idx = 0;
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
    for (const XmlNode &c : config.children(QStringLiteral("Cell"))) {
        TCell cell;
        qint64 pos = 0;
        if (!readInt(c.attribute(QStringLiteral("pos")), 1, kMaxTextLength, pos) || pos < 1)
            return false;
        cell.pos = quint16(pos);
        for (const XmlNode &l : c.children(QStringLiteral("Letter"))) {
            const QString chr = l.attribute(QStringLiteral("chr"));
            if (chr.isEmpty())
                return false;
            TLetter letter;
            letter.chr = chr.at(0);
            for (const XmlNode &v : l.children(QStringLiteral("StngVal"))) {
                qint64 id = 0, val = 0;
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

// Reads the nodes of one "S"; false on a value that cannot stand.
bool readSetting(const XmlNode &s, TXMLdata &d)
{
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
            ok = readIdList(v, d.providers, true);
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

class DescriptionReader
{
public:
    explicit DescriptionReader(Configuration &c) : config(c) {}
    bool readRoot(const XmlNode &root);
    bool readMenu(const XmlNode &smenu);
    bool readDescSel(const XmlNode &descsel);
    bool fail(const QString &why)
    {
        if (config.m_loadError.isEmpty())
            config.m_loadError = why;
        return false;
    }

    Configuration &config;
};

bool DescriptionReader::readRoot(const XmlNode &root)
{
    if (root.isNull() || root.name() != QLatin1String("MENU"))
        return fail(QStringLiteral("the root element is not MENU"));
    for (const XmlItem &item : root.items()) {
        if (item.isAttribute) {
            if (item.name != QLatin1String("name"))
                return fail(QStringLiteral("unknown attribute %1 of MENU").arg(item.name));
            config.m_deviceName = item.value;
        } else if (item.name == QLatin1String("SMENU")) {
            if (!readMenu(item.node))
                return false;
        } else if (item.name == QLatin1String("ANALOGSEL")) {
            const QList<XmlItem> items = item.node.items();
            if (items.isEmpty() || !items.first().isAttribute || items.first().name != QLatin1String("L"))
                return fail(QStringLiteral("ANALOGSEL without L"));
            if (!ReadAnalogSelReply(QStringLiteral("<AnalogSel>") + items.first().value + QStringLiteral("</AnalogSel>"),
                                    config.m_analogSel))
                return fail(QStringLiteral("ANALOGSEL list not closed within 254 names"));
        } else if (item.name == QLatin1String("DESCSEL")) {
            if (!readDescSel(item.node))
                return false;
        } else {
            return fail(QStringLiteral("unknown element %1 of MENU").arg(item.name));
        }
    }
    return true;
}

bool DescriptionReader::readDescSel(const XmlNode &descsel)
{
    DiscSelList list;
    for (const XmlNode &p : descsel.children(QStringLiteral("P"))) {
        TDiscSel e;
        qint64 M = 0, S = 0, Tab = 0, mbus = 0;
        if (!p.hasAttribute(QStringLiteral("L"))) {
            config.m_discSel.entries.clear();
            return fail(QStringLiteral("DESCSEL P without L"));
        }
        e.label = p.attribute(QStringLiteral("L"));
        if (!readInt(p.attribute(QStringLiteral("M")), 0, 0xFFFF, M) ||
            !readInt(p.attribute(QStringLiteral("S")), 0, 0xFFFF, S) ||
            !readInt(p.attribute(QStringLiteral("Tab")), 0, 0xFFFF, Tab) ||
            !readInt(p.attribute(QStringLiteral("mbus")), 0, 0xFFFF, mbus))
            return fail(QStringLiteral("DESCSEL number out of range"));
        e.M = quint16(M);
        e.S = quint16(S);
        e.Tab = quint16(Tab);
        e.mbus = quint16(mbus);
        list.entries.append(e);
    }
    QString why;
    if (list.isEmpty() || !list.isValid(&why)) {
        config.m_discSel.entries.clear();
        return fail(list.isEmpty() ? QStringLiteral("DESCSEL without P") : why);
    }
    config.m_discSel = list;
    return true;
}

bool DescriptionReader::readMenu(const XmlNode &smenu)
{
    Configuration &c = config;
    QString name, note;
    bool hasName = false, hasNote = false, pageReady = false;
    int currentRow = 0;
    SettingsMenu *menu = nullptr;
    for (const XmlItem &item : smenu.items()) {
        if (item.isAttribute && (item.name == QLatin1String("name") || item.name == QLatin1String("note"))) {
            (item.name == QLatin1String("name") ? name : note) = item.value;
            (item.name == QLatin1String("name") ? hasName : hasNote) = true;
            if (!hasName || !hasNote || pageReady)
                continue;
            pageReady = true;
            ++c.m_currentMenu;
            if (c.m_currentMenu > 0xFFFF)
                return fail(QStringLiteral("too many menus"));
            while (c.m_menus.size() < c.m_currentMenu)
                c.m_menus.append(SettingsMenu());
            menu = &c.m_menus[c.m_currentMenu - 1];
            if (!menu->hasPage || !menu->caption.contains(name)) {
                menu->hasPage = true;
                menu->name = name;
                menu->tag = c.m_currentMenu;
                menu->caption = QString::number(c.m_currentMenu) + QStringLiteral(". ") + name;
                menu->hint = note;
                menu->is.MenuKind = name.contains(QStringLiteral("НАСТРОЙКА"))      ? MenuService
                                    : name.contains(QStringLiteral("КОНФИГУРАЦИЯ")) ? MenuConfiguration
                                                                                    : MenuOrdinary;
                menu->visible = menu->is.MenuKind != MenuService || c.m_adminMode;
            }
            continue;
        }
        if (!pageReady)
            return fail(QStringLiteral("SMENU without name and note first"));
        if (item.isAttribute) {
            qint64 v = 0;
            bool ok = true;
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
                return fail(QStringLiteral("SMENU number out of range"));
            continue;
        }
        if (item.name != QLatin1String("S"))
            continue;
        if (item.node.attributes().isEmpty())
            return fail(QStringLiteral("S without attributes"));
        TXMLdata d;
        if (!readSetting(item.node, d))
            return fail(QStringLiteral("S \"%1\": a value out of range").arg(d.name));
        const TLineType type = lineTypeFromName(d.type);
        if (type == Fvoid)
            return fail(QStringLiteral("S \"%1\": unknown type \"%2\"").arg(d.name, d.type));
        ++currentRow;
        const bool firstTime = menu->rows.size() < currentRow;
        if (firstTime)
            menu->rows.append(SettingRow());
        SettingRow &row = menu->rows[currentRow - 1];
        if (!firstTime && row.lineType != type)
            return fail(QStringLiteral("S \"%1\": the type of a re-read row changed").arg(d.name));
        row.menuNumber = c.m_currentMenu;
        row.rowNumber = currentRow;
        row.lineType = type;
        row.name = d.name;
        row.id = quint32(d.id);
        row.mbaddr = quint16(d.mbaddr);
        row.linkedMenuIdx = quint16(d.linkedMenuIdx);
        row.ro = quint16(d.ro);
        if (!c.setupSetting(RowRef{c.m_currentMenu - 1, currentRow - 1}, d, firstTime))
            return fail(QStringLiteral("S \"%1\": its values do not fit its type").arg(d.name));
    }
    if (!pageReady)
        return fail(QStringLiteral("SMENU without name and note"));
    // A re-read keeps the rows hidden by the links, and their numbering.
    c.renumberRows(c.m_currentMenu - 1);
    if (menu->rows.isEmpty())
        menu->is.MenuKind = MenuUnset;
    return true;
}

bool Configuration::LoadDescription(const XmlDocument &document, LoadMode mode)
{
    m_loadError.clear();
    m_loadMode = mode;
    if (mode != Reread)
        setPagesShown(false);
    const bool quietBefore = m_quiet;
    m_quiet = true;
    DescriptionReader reader(*this);
    // A settings description never carries a DTD; entities it declared would
    // stay in the values as literal text.
    const bool ok = document.hasDoctype() ? reader.fail(QStringLiteral("a document type declaration"))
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
