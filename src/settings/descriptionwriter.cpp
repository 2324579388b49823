// Writing the configuration back as a settings description.
#include "settings/configuration.h"
#include "settings/valuecodec.h"

#include "common/numbers.h"
#include "common/xmldocument.h"

namespace {

QString idList(const QList<quint32> &ids)
{
    QString out;
    for (quint32 id : ids)
        out += QString::number(id) + QLatin1Char(';');
    return out;
}

QString joined(const QStringList &items)
{
    QString out;
    for (const QString &s : items)
        out += s + QLatin1Char(';');
    return out;
}

void writeCommon(XmlNode &s, const SettingRow &row)
{
    s.setAttribute(QStringLiteral("name"), row.name + row.nameSuffix);
    s.setAttribute(QStringLiteral("id"), QString::number(row.id));
    s.setAttribute(QStringLiteral("type"), lineTypeName(row.lineType));
    s.setAttribute(QStringLiteral("mbaddr"), row.mbaddr == 0xFFFF ? QStringLiteral("-1") : QString::number(row.mbaddr));
    s.setAttribute(QStringLiteral("linkedMenuIdx"), QString::number(row.linkedMenuIdx));
    s.setAttribute(QStringLiteral("ro"), QString::number(row.ro));
}

void writeRange(XmlNode &s, const SettingRow &row)
{
    s.setAttribute(QStringLiteral("pr"), QString::number(row.pr));
    s.setAttribute(QStringLiteral("min"), numbers::format(row.min));
    s.setAttribute(QStringLiteral("max"), numbers::format(row.max));
    s.setAttribute(QStringLiteral("D"), numbers::format(row.defaultNumber));
}

void writePhases(XmlNode &s, const SettingRow &row, const QStringList &analogSel)
{
    s.setAttribute(QStringLiteral("phasesType"), QString::number(row.phasesType));
    s.setAttribute(QStringLiteral("PC"), QString::number(row.phaseCount));
    s.setAttribute(QStringLiteral("PV"), QString::number(row.PV));
    QString pli, pls;
    for (int p : row.PLI)
        pli += QString::number(p) + QLatin1Char(';');
    for (int j = 0; j < row.phaseCount; ++j)
        pls += QString::number(phasePosition(row, j, analogSel)) + QLatin1Char(';');
    s.setAttribute(QStringLiteral("PLI"), pli);
    s.setAttribute(QStringLiteral("PLS"), pls);
    if (!row.ProviderIds.isEmpty())
        s.setAttribute(QStringLiteral("listOfValProvStngIDs"), idList(row.ProviderIds));
    if (!row.ExcludeIds.isEmpty())
        s.setAttribute(QStringLiteral("excludeListStngIDs"), idList(row.ExcludeIds));
}

void writeEnumLists(XmlNode &s, const SettingRow &row)
{
    XmlNode list = s.appendChild(QStringLiteral("list"));
    for (const TEnumList &e : row.enumLists) {
        XmlNode el = list.appendChild(QStringLiteral("enumList"));
        el.setAttribute(QStringLiteral("name"), e.name);
        for (const TItems &item : e.items) {
            XmlNode i = el.appendChild(QStringLiteral("item"));
            i.setAttribute(QStringLiteral("idx"), QString::number(item.idx));
            i.setAttribute(QStringLiteral("label"), item.label);
        }
    }
}

void writeCells(XmlNode &s, const SettingRow &row)
{
    XmlNode config = s.appendChild(QStringLiteral("Config"));
    for (const TCell &cell : row.cells) {
        XmlNode c = config.appendChild(QStringLiteral("Cell"));
        c.setAttribute(QStringLiteral("pos"), QString::number(cell.pos));
        for (const TLetter &letter : cell.letters) {
            XmlNode l = c.appendChild(QStringLiteral("Letter"));
            l.setAttribute(QStringLiteral("chr"), QString(letter.chr));
            for (const auto &[id, val] : letter.values) {
                XmlNode v = l.appendChild(QStringLiteral("StngVal"));
                v.setAttribute(QStringLiteral("stngID"), QString::number(id));
                v.setAttribute(QStringLiteral("val"), QString::number(val));
            }
        }
    }
}

void writeSetting(XmlNode &s, const SettingRow &row, const Configuration &config)
{
    writeCommon(s, row);
    const QString V = QStringLiteral("V");
    const QString D = QStringLiteral("D");
    switch (row.lineType) {
    case Fsel: {
        QStringList labels;
        for (const TItems &c : row.lists[0].choices)
            labels.append(c.label);
        s.setAttribute(QStringLiteral("L"), joined(labels));
        s.setAttribute(D, numbers::format(row.defaultNumber));
        const int choice = row.lists[0].selectedChoice();
        s.setAttribute(V, QString::number(choice >= 0 ? row.lists[0].choices.at(choice).idx : -1));
        if (!row.ProviderIds.isEmpty())
            s.setAttribute(QStringLiteral("maxItemIdxStngID"), idList(row.ProviderIds));
        break;
    }
    case Ffloat:
        writeRange(s, row);
        s.setAttribute(V, numbers::format(row.value));
        if (!row.ProviderIds.isEmpty())
            s.setAttribute(QStringLiteral("paseSelStngID"), idList(row.ProviderIds));
        break;
    case Fstring:
        s.setAttribute(D, row.defaultText);
        s.setAttribute(V, row.editorText.trimmed());
        break;
    case Fbitfield:
        s.setAttribute(QStringLiteral("bits"), QString::number(row.originalBits));
        s.setAttribute(QStringLiteral("LSBFirst"), QString::number(row.LSBFirst));
        s.setAttribute(QStringLiteral("L"), joined(row.captionList));
        s.setAttribute(D, numbers::format(row.defaultNumber));
        s.setAttribute(V, row.SaveBits());
        break;
    case Fphases:
        writePhases(s, row, config.AnalogSel());
        break;
    case Fdiscrete: {
        writeRange(s, row);
        // Without a signal list the code stays as it came.
        const int choice = row.lists[0].selectedChoice();
        s.setAttribute(V, QString::number(row.lists[0].choices.isEmpty() ? quint16(row.value)
                                                                          : config.DiscSel().codeOfEntry(choice)));
        break;
    }
    case FmsrInp:
        s.setAttribute(QStringLiteral("paseSelStngID"), idList(row.ProviderIds));
        s.setAttribute(QStringLiteral("nomCoefIStngID"), QString::number(row.nomCoefIStngID));
        s.setAttribute(QStringLiteral("nomCoefUStngID"), QString::number(row.nomCoefUStngID));
        s.setAttribute(V, QString::number(qint64(row.value)));
        if (!row.ExcludeIds.isEmpty())
            s.setAttribute(QStringLiteral("excludeListStngIDs"), idList(row.ExcludeIds));
        break;
    case FlistSel:
        s.setAttribute(V, QString::number(qint64(row.value)));
        if (!row.ProviderIds.isEmpty())
            s.setAttribute(QStringLiteral("listOfValProvStngIDs"), idList(row.ProviderIds));
        writeEnumLists(s, row);
        break;
    case ForderCode:
        s.setAttribute(D, row.defaultText);
        s.setAttribute(V, row.editorText);
        writeCells(s, row);
        break;
    case Fvoid:
        break;
    }
}

} // namespace

XmlDocument Configuration::SettingsDocument() const
{
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("MENU"));
    root.setAttribute(QStringLiteral("name"), m_deviceName);
    if (!m_analogSel.isEmpty())
        root.appendChild(QStringLiteral("ANALOGSEL")).setAttribute(QStringLiteral("L"), joined(m_analogSel));
    if (!m_discSel.isEmpty()) {
        XmlNode descsel = root.appendChild(QStringLiteral("DESCSEL"));
        for (const TDiscSel &e : m_discSel.entries) {
            XmlNode p = descsel.appendChild(QStringLiteral("P"));
            p.setAttribute(QStringLiteral("L"), e.label);
            p.setAttribute(QStringLiteral("M"), QString::number(e.M));
            p.setAttribute(QStringLiteral("S"), QString::number(e.S));
            p.setAttribute(QStringLiteral("Tab"), QString::number(e.Tab));
            p.setAttribute(QStringLiteral("mbus"), QString::number(e.mbus));
        }
    }
    for (const SettingsMenu &menu : m_menus) {
        if (!menu.hasPage)
            continue;
        XmlNode m = root.appendChild(QStringLiteral("SMENU"));
        m.setAttribute(QStringLiteral("name"), menu.name);
        m.setAttribute(QStringLiteral("note"), menu.hint);
        m.setAttribute(QStringLiteral("index"), QString::number(menu.is.index));
        m.setAttribute(QStringLiteral("stage"), QString::number(menu.is.stage));
        m.setAttribute(QStringLiteral("maxStageStngID"), QString::number(menu.is.maxStageStngID));
        m.setAttribute(QStringLiteral("menuID"), QString::number(menu.is.menuID));
        for (const SettingRow &row : menu.rows) {
            XmlNode s = m.appendChild(QStringLiteral("S"));
            writeSetting(s, row, *this);
        }
    }
    return doc;
}
