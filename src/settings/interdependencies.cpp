// The links between settings: built once by ComputeInterdependencies, applied,
// and followed by SettingChanged whenever a row changes.
#include "settings/configuration.h"

#include "common/dialogservice.h"
#include "common/numbers.h"

#include <QHash>
#include <functional>

namespace {

// Pairs a setting id with its row. pass1 fills the list with every msrInp row for pass2, and pass3
// refills it with the providers of each listSel or phases row.
struct Scratch
{
    quint32 id = 0;
    RowRef ref;
};

// The kind named when a circle of links is refused.
const char *cycleKind(TLineType type)
{
    // Any type other than Fsel is named msrInp here, so a circle of phases rows is reported as
    // "msrInp".
    return type == Fsel ? "Sel" : "msrInp";
}

double factorText(const QString &text)
{
    // Rounds the parsed value through float, so the factor has only single precision. For example,
    // "0.1" becomes 0.100000001490116.
    return double(float(numbers::parseDouble(text)));
}

} // namespace

class Interdependencies
{
public:
    // Holds references only, so the configuration and the dialog service must outlive the run.
    Interdependencies(Configuration &c, DialogService &d) : config(c), dialogs(d) {}

    bool run();

private:
    bool error(const QString &kind)
    {
        // Shows one error dialog naming the kind of setting that failed. It returns false so that
        // each pass can end the whole run in a single return.
        dialogs.ShowDialog(QStringLiteral("Вычисление взаимосвязей"),
                           QStringLiteral("Ошибка вычисления взаимосвязей\nуставка: \"") + kind + QLatin1Char('"'),
                           IconError);
        return false;
    }
    // Resolves an id to a row of one of the types; false when it does not.
    bool resolve(quint32 id, std::initializer_list<TLineType> types, RowRef &out) const
    {
        // A row of type Fvoid never counts as resolved, even when Fvoid is listed.
        const SettingRef s = config.FindSetting(id);
        for (TLineType t : types) {
            if (s.lineType == t && t != Fvoid) {
                out = s.ref;
                return true;
            }
        }
        return false;
    }
    SettingRow &row(RowRef r) { return config.rowRef(r); }
    bool noCycles();
    bool pass1();
    void pass2();
    bool pass3();
    bool pass4();

    Configuration &config;
    DialogService &dialogs;
    QList<Scratch> scratch;

    friend class Configuration;
};

// Links along which a change goes on to a row of the same kind, and from
// there on: a "sel" limiting a "sel", a "phases" providing for a "phases".
// A circle of these would make every change chase its tail. Other links end
// after one step (an input and its list selection name each other by design).
bool Interdependencies::noCycles()
{
    // Depth-first search with three colours. Grey marks rows on the current path, so reaching a
    // Grey row again closes a circle. Black rows are finished and are not searched again.
    enum Color : quint8 { White, Grey, Black };
    QHash<quint64, Color> color;
    // Packs the menu into the high 32 bits and the row into the low 32 bits of one key.
    auto key = [](RowRef r) { return (quint64(quint32(r.menu)) << 32) | quint32(r.row); };
    auto recurses = [](TLineType type) { return type == Fsel || type == Fphases; };
    std::function<bool(RowRef)> visit = [&](RowRef r) {
        color[key(r)] = Grey;
        const TLineType type = config.row(r).lineType;
        for (quint32 id : config.row(r).ProviderIds) {
            if (id == 0)
                continue;
            const SettingRef p = config.FindSetting(id);
            // Only a provider of the row's own type is followed; for example, a sel row's msrInp
            // provider is not.
            if (p.lineType != type)
                continue;
            const Color c = color.value(key(p.ref), White);
            if (c == Grey || (c == White && !visit(p.ref)))
                return false;
        }
        color[key(r)] = Black;
        return true;
    };
    // Starts a search from every sel or phases row not yet reached, so each separate group of
    // links is checked. The first circle found ends the run with an error.
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const RowRef ref{m, r};
            if (!recurses(config.row(ref).lineType) || color.value(key(ref), White) != White)
                continue;
            if (!visit(ref))
                return error(QLatin1String(cycleKind(config.row(ref).lineType)));
        }
    }
    return true;
}

bool Interdependencies::pass1()
{
    // Menus by index, so that linking every row stays linear in the rows.
    QHash<quint16, QList<int>> menusByIndex;
    for (int k = 0; k < config.MenuCount(); ++k)
        menusByIndex[config.menu(k).is.index].append(k);
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const RowRef ref{m, r};
            const SettingRow &cur = config.row(ref);
            // The row is recorded in every menu with that index, so ShowMenu can show or hide it
            // along with them. When no menu has the index, the row is hidden.
            if (cur.linkedMenuIdx != 0) {
                const QList<int> linked = menusByIndex.value(cur.linkedMenuIdx);
                for (int k : linked)
                    config.m_menus[k].is.LinkedRows.append(ref);
                if (linked.isEmpty())
                    config.ShowRow(m, r, false);
            }
            switch (cur.lineType) {
            case ForderCode:
                // Order-code rows apply their code at once and clear the marks of the rows they
                // set.
                config.ApplyOrderCode(ref, true);
                break;
            case FmsrInp: {
                scratch.append(Scratch{cur.id, ref});
                RowRef nom;
                // The nominal current and voltage factors come from the selected text of two sel
                // rows. Each sel row records this msrInp as a user. A missing or wrongly typed id
                // fails the whole run.
                if (!resolve(cur.nomCoefIStngID, {Fsel}, nom))
                    return error(QStringLiteral("nfloat Sel"));
                row(ref).NomIFactor = factorText(config.row(nom).lists[0].text());
                row(nom).NomIUsers.append(ref);
                if (!resolve(cur.nomCoefUStngID, {Fsel}, nom))
                    return error(QStringLiteral("nfloat Sel"));
                row(ref).NomUFactor = factorText(config.row(nom).lists[0].text());
                row(nom).NomUUsers.append(ref);
                // Each listSel provider records this msrInp as a user. When the provider's value
                // indexes a non-empty enum list, that list becomes the msrInp's choices and the
                // msrInp's own value picks the entry, so the last such provider wins.
                for (quint32 id : config.row(ref).ProviderIds) {
                    if (id == 0)
                        continue;
                    RowRef list;
                    if (!resolve(id, {FlistSel}, list))
                        return error(QStringLiteral("ListSel"));
                    row(list).MsrInpUsers.append(ref);
                    const SettingRow &ls = config.row(list);
                    const int at = int(ls.value);
                    if (at >= 0 && at < ls.enumLists.size() && !ls.enumLists.at(at).items.isEmpty()) {
                        row(ref).lists[0].choices = ls.enumLists.at(at).items;
                        config.SetNumItemLabel(ref, 0, 0, LabelOfIdx(qint32(config.row(ref).value),
                                                                   config.row(ref).lists[0].choices));
                        row(ref).currentValue[0] = config.row(ref).lists[0].text();
                    }
                }
                break;
            }
            case Fdiscrete:
                // Every discrete row in a menu is related to every other discrete row of that
                // menu. A row with a selection past entry 0 removes its label from each of the
                // others, so they cannot offer what it has picked.
                for (int o = 0; o < config.menu(m).rows.size(); ++o) {
                    const RowRef other{m, o};
                    if (o == r || config.row(other).lineType != Fdiscrete)
                        continue;
                    row(ref).RelatedRows.append(other);
                    if (config.row(ref).lists[0].selected > 0)
                        config.AddRemItem(other, 0, QLatin1Char('-') + config.row(ref).lists[0].text());
                }
                break;
            default:
                break;
            }
        }
    }
    return true;
}

void Interdependencies::pass2()
{
    // An msrInp whose ExcludeIds names another msrInp remembers that row and drops that row's
    // current label from its own list. Ids of 0 and the row's own id are skipped.
    for (const Scratch &e : scratch) {
        for (quint32 x : config.row(e.ref).ExcludeIds) {
            if (x == 0 || x == e.id)
                continue;
            for (const Scratch &f : scratch) {
                if (f.id != x)
                    continue;
                row(e.ref).ExcludedMsrInp.append(f.ref);
                config.AddRemItem(e.ref, 0, QLatin1Char('-') + config.row(f.ref).lists[0].text());
            }
        }
    }
}

bool Interdependencies::pass3()
{
    for (int m = 0; m < config.MenuCount(); ++m) {
        // A menu with a stage setting is shown only while its stage is below the selected entry of
        // that sel row. For example, stage 2 is shown with entry 3 selected and hidden with entry
        // 2. StageMenus stores the menu number 1-based.
        const quint32 stageId = config.menu(m).is.maxStageStngID;
        if (stageId != 0) {
            RowRef sel;
            if (!resolve(stageId, {Fsel}, sel))
                return error(QStringLiteral("Sel"));
            row(sel).StageMenus.append(m + 1);
            if (config.row(sel).hasDropDown())
                config.ShowMenu(m, config.menu(m).is.stage < config.row(sel).lists[0].selected);
        }
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const RowRef ref{m, r};
            const TLineType type = config.row(ref).lineType;
            const QList<quint32> providers = config.row(ref).ProviderIds;
            // A sel row limited by sel providers offers the provider's selected entry plus one
            // entries and keeps its selection. For example, a provider at entry 2 leaves 3
            // entries. With several providers, the last one applied sets the count.
            if (type == Fsel) {
                for (quint32 id : providers) {
                    RowRef p;
                    if (id == 0)
                        continue;
                    if (!resolve(id, {Fsel}, p))
                        return error(QStringLiteral("Sel"));
                    row(p).CountDependents.append(ref);
                    if (config.row(p).hasDropDown() && config.row(ref).hasDropDown())
                        config.SetNumItem(ref, 0, config.row(p).lists[0].selected + 1, Configuration::kKeepSelection);
                }
            } else if ((type == FlistSel || type == Fphases) && !providers.isEmpty()) {
                // scratch now holds only this row's providers; pass2 has already finished with the
                // msrInp list.
                scratch.clear();
                for (quint32 id : providers) {
                    RowRef p;
                    if (id == 0)
                        continue;
                    // A listSel may name only msrInp rows, while a phases row may name msrInp or
                    // other phases rows.
                    const bool ok = type == FlistSel ? resolve(id, {FmsrInp}, p) : resolve(id, {FmsrInp, Fphases}, p);
                    if (!ok)
                        return error(QStringLiteral("msrInp"));
                    (type == FlistSel ? row(p).ListSelUsers : row(p).PhaseUsers).append(ref);
                    scratch.append(Scratch{id, p});
                    row(ref).RelatedRows.append(p);
                }
                if (type == FlistSel) {
                    config.removeIncompleteLists(ref, row(ref).RelatedRows);
                    continue;
                }
                // In each phase list, every choice past the first whose label no provider
                // currently shows is removed. For example, with providers showing Ia and Ib,
                // choices first, Ia, Ib, Ic keep first, Ia and Ib.
                for (int j = 0; j < config.row(ref).phaseCount; ++j) {
                    const ChoiceList choices = config.row(ref).lists[j].choices;
                    for (int c = 1; c < choices.size(); ++c) {
                        bool used = false;
                        for (const Scratch &s : scratch)
                            used = used || config.row(s.ref).lists[0].text() == choices.at(c).label;
                        if (!used)
                            config.AddRemItem(ref, j, QLatin1Char('-') + choices.at(c).label);
                    }
                }
            } else if (type == Ffloat) {
                // Unlike elsewhere, ids that do not resolve to a phases row are skipped here
                // without an error.
                for (quint32 id : providers) {
                    RowRef p;
                    if (id != 0 && resolve(id, {Fphases}, p)) {
                        row(p).ScaledFloats.append(ref);
                        row(ref).RelatedRows.append(p);
                    }
                }
            }
        }
    }
    return true;
}

bool Interdependencies::pass4()
{
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const RowRef ref{m, r};
            switch (config.row(ref).lineType) {
            case Fphases:
                // Each phases row named in ExcludeIds records this row as an excluder. In each
                // phase both rows have, this row drops whatever the other row selects.
                for (quint32 x : config.row(ref).ExcludeIds) {
                    RowRef other;
                    if (x == 0 || x == config.row(ref).id)
                        continue;
                    if (!resolve(x, {Fphases}, other))
                        return error(QStringLiteral("Phases"));
                    row(other).PhaseExcluders.append(ref);
                    const int both = qMin(config.row(ref).phaseCount, config.row(other).phaseCount);
                    for (int j = 0; j < both; ++j) {
                        if (config.row(other).lists[j].selected > 0)
                            config.AddRemItem(ref, j, QLatin1Char('-') + config.row(other).lists[j].text());
                    }
                }
                break;
            case Ffloat:
                // Runs after pass3, so RelatedRows already holds the phases provider the scale
                // comes from.
                row(ref).Scale = config.ScaleOf(ref);
                row(ref).showScaledValue();
                break;
            case Fsel:
                // A sel row with one entry offers no choice, so it is hidden.
                if (config.row(ref).lists[0].count() == 1)
                    config.ShowRow(m, r, false);
                break;
            default:
                break;
            }
            // Every row ends unmarked, so the linking itself never counts as a change.
            config.UnChange(ref);
        }
    }
    return true;
}

bool Interdependencies::run()
{
    // Clears the links of any earlier run first, so that running again does not duplicate them.
    for (SettingsMenu &menu : config.m_menus) {
        menu.is.LinkedRows.clear();
        for (SettingRow &r : menu.rows)
            r.clearLinks();
    }
    // The passes run in order and the first failure stops the rest. pass2 cannot fail, so it is
    // wrapped to join the chain.
    return noCycles() && pass1() && (pass2(), true) && pass3() && pass4();
}

bool Configuration::ComputeInterdependencies(DialogService &dialogs)
{
    // The pages are shown anew at the end, not row by row on the way.
    const bool quietBefore = m_quiet;
    // Quiet mode suppresses per-row signals during the run. The earlier mode is then restored, and
    // one pagesChanged is emitted even when the run fails.
    m_quiet = true;
    Interdependencies work(*this, dialogs);
    const bool ok = work.run();
    m_linksFailed = !ok;
    m_quiet = quietBefore;
    Q_EMIT pagesChanged();
    return ok;
}

// ---- Scaling.

double Configuration::ScaleOf(RowRef floatRow) const
{
    const SettingRow &f = row(floatRow);
    // Scaling applies only when there is exactly one related row, the phases provider; otherwise
    // the scale is 1. The first phase list with a selection past entry 0 decides the factor.
    if (f.RelatedRows.size() != 1 || !contains(f.RelatedRows.first()))
        return 1.0;
    const RowRef p = f.RelatedRows.first();
    const SettingRow &phases = row(p);
    for (int j = 0; j < phases.phaseCount; ++j) {
        if (phases.lists[j].selected > 0)
            return FactorOf(phases.lists[j].text(), p);
    }
    return 1.0;
}

double Configuration::FactorOf(const QString &text, RowRef phasesRow) const
{
    // Phases rows may name each other; each is asked once.
    QList<RowRef> seen;
    std::function<double(RowRef)> factor = [&](RowRef P) -> double {
        seen.append(P);
        const SettingRow &p = row(P);
        for (RowRef R : p.RelatedRows) {
            if (!contains(R))
                continue;
            const SettingRow &rel = row(R);
            if (rel.lineType == FmsrInp && rel.lists[0].text() == text) {
                double f = 1.0;
                if (p.phasesType == 1 || (p.phasesType == 0 && text.startsWith(QLatin1Char('I'))))
                    f = rel.NomIFactor;
                else if (p.phasesType == 2 || (p.phasesType == 0 && text.startsWith(QLatin1Char('U'))))
                    f = rel.NomUFactor;
                return f == 0 ? 1.0 : f;
            }
            if (rel.lineType == Fphases && !seen.contains(R)) {
                const double f = factor(R);
                if (f != 1.0)
                    return f;
            }
        }
        return 1.0;
    };
    return factor(phasesRow);
}

// ---- Visibility.

void Configuration::ShowMenu(int m, bool visible)
{
    // An out-of-range menu or an unchanged visibility returns at once, so the work below runs only
    // on a real change.
    if (m < 0 || m >= m_menus.size() || m_menus.at(m).visible == visible)
        return;
    m_menus[m].visible = visible;
    if (!m_quiet)
        Q_EMIT menuVisibilityChanged(m, visible);
    // Hiding a menu whose first row has exactly two entries resets that row to entry 0 and
    // notifies it.
    if (!visible && !m_menus.at(m).rows.isEmpty() && m_menus.at(m).rows.first().lists[0].count() == 2) {
        m_menus[m].rows[0].lists[0].selected = 0;
        notifyRow(RowRef{m, 0});
    }
    const QList<RowRef> linked = m_menus.at(m).is.LinkedRows;
    for (RowRef r : linked)
        ShowRow(r.menu, r.row, visible);
    // Entries 1 up to firstIoEntry are internal logic signals. Those whose Tab is this menu's
    // 1-based number are added to or removed from every discrete row as the menu is shown or
    // hidden.
    const int tab0 = m_discSel.firstIoEntry();
    for (int k = 0; k < m_menus.size(); ++k) {
        for (int r = 0; r < m_menus.at(k).rows.size(); ++r) {
            if (m_menus.at(k).rows.at(r).lineType != Fdiscrete)
                continue;
            for (int e = 1; e < tab0 && e < m_discSel.size(); ++e) {
                if (m_discSel.entries.at(e).Tab == m + 1)
                    AddRemItem(RowRef{k, r}, 0, (visible ? QLatin1Char('+') : QLatin1Char('-')) + m_discSel.entries.at(e).label);
            }
        }
    }
    // Numbering continues from the tag of the nearest earlier visible menu, or from 0. For
    // example, with menus numbered 1, 2, 3, hiding the second renumbers the third to 2, and its
    // caption "3. X" becomes "2. X".
    int number = 0;
    for (int k = m - 1; k >= 0; --k) {
        if (m_menus.at(k).visible) {
            number = m_menus.at(k).tag;
            break;
        }
    }
    for (int k = m; k < m_menus.size(); ++k) {
        SettingsMenu &menu = m_menus[k];
        if (!menu.visible)
            continue;
        menu.tag = ++number;
        const qsizetype dot = menu.caption.indexOf(QLatin1Char('.'));
        // A caption without a dot is rebuilt as the number plus ". " plus the menu's name.
        menu.caption = QString::number(number) + (dot >= 0 ? menu.caption.mid(dot) : QStringLiteral(". ") + menu.name);
        if (!m_quiet)
            Q_EMIT menuCaptionChanged(k);
    }
}

void Configuration::ShowRow(int m, int r, bool visible)
{
    // As in ShowMenu, only a real change renumbers the rows and signals.
    if (!contains(RowRef{m, r}) || m_menus.at(m).rows.at(r).visible == visible)
        return;
    m_menus[m].rows[r].visible = visible;
    renumberRows(m);
    if (!m_quiet)
        Q_EMIT menuLayoutChanged(m);
}

// Rows are numbered as the user sees them: the visible ones, from 1.
void Configuration::renumberRows(int m)
{
    int number = 0;
    for (SettingRow &row : m_menus[m].rows) {
        if (row.visible)
            row.shownNumber = ++number;
    }
}

// ---- Order code.

void Configuration::ApplyOrderCode(RowRef orderRow, bool clearMarks)
{
    const QList<TCell> cells = row(orderRow).cells;
    const QString code = row(orderRow).editorText;
    for (const TCell &cell : cells) {
        for (const TLetter &letter : cell.letters) {
            // Cell positions are 1-based into the code text. A letter applies only when the code
            // holds that character at its cell's position. Each of its targets that is a sel or
            // listSel row then keeps its current count and gets the given choice selected.
            if (cell.pos < 1 || cell.pos > code.size() || code.at(cell.pos - 1) != letter.chr)
                continue;
            for (const auto &[id, val] : letter.values) {
                const SettingRef t = FindSetting(id);
                if (t.lineType != Fsel && t.lineType != FlistSel)
                    continue;
                SetNumItem(t.ref, 0, row(t.ref).lists[0].count(), val);
                // With clearMarks, the new text becomes the row's current value and its mark is
                // cleared.
                if (clearMarks) {
                    rowRef(t.ref).currentValue[0] = row(t.ref).lists[0].text();
                    UnChange(t.ref);
                }
            }
        }
    }
}
