/*
 * Holds a device's settings as menus of rows, built by a full read and changed through the user*
 * edit methods, and tracks which rows differ from what was read or loaded. A full read feeds reply
 * data in parts: ReadDescSel and ReadAnalogSel keep their parts, ReadMain appends menus, and
 * BuildDiscSel combines the selection parts with those menus' addresses. Edits mark rows through
 * MarkChanged and unmark them through UnChange, which keep m_changedRows equal to the number of
 * marked rows and emit rowChanged unless m_quiet is set. The complete and source-file states emit
 * their signals only on a real change.
 */
#include "settings/configuration.h"

#include "common/container.h"
#include "common/numbers.h"
#include "common/xmldocument.h"

Configuration::Configuration(QObject *parent) : QObject(parent) {}

Configuration::~Configuration() = default;

bool Configuration::contains(RowRef r) const
{
    // A RowRef is usable only when both indexes are in range; the methods taking view input check
    // this first and ignore bad refs.
    return r.menu >= 0 && r.menu < m_menus.size() && r.row >= 0 && r.row < m_menus.at(r.menu).rows.size();
}

int Configuration::settingCount() const
{
    int n = 0;
    for (const SettingsMenu &m : m_menus)
        n += int(m.rows.size());
    return n;
}

SettingRef Configuration::FindSetting(quint32 id) const
{
    // The high 16 bits of a setting id name its menu: id 0x00030005 is searched only in menus
    // whose menuID is 3, and the first row with the full id wins; a miss returns a default
    // SettingRef.
    const quint32 menuID = id >> 16;
    for (int m = 0; m < m_menus.size(); ++m) {
        const SettingsMenu &menu = m_menus.at(m);
        if (menu.is.menuID != menuID)
            continue;
        for (int r = 0; r < menu.rows.size(); ++r) {
            if (menu.rows.at(r).id == id)
                return SettingRef{menu.rows.at(r).lineType, RowRef{m, r}};
        }
    }
    return SettingRef{};
}

void Configuration::setAdminMode(bool on)
{
    m_adminMode = on;
}

void Configuration::setComplete(const QString &sourceFile)
{
    // The file is set before the complete state, so listeners of completeChanged already see the
    // new path.
    setSourceFile(sourceFile);
    setCompleteState(true);
}

void Configuration::setCompleteState(bool complete)
{
    // Repeated calls with the same state return here silently, so completeChanged marks only real
    // transitions.
    if (complete == m_complete)
        return;
    m_complete = complete;
    Q_EMIT completeChanged(complete);
}

void Configuration::setSourceFile(const QString &path)
{
    if (path == m_sourceFile)
        return;
    m_sourceFile = path;
    Q_EMIT sourceFileChanged(path);
}

QString ConfigurationTitle(const Configuration &config)
{
    // With a file, the title is the device name and path; without one, a complete configuration
    // shows the device name and an incomplete one the fixed text.
    if (!config.sourceFile().isEmpty())
        return config.DeviceName() + QStringLiteral(" - ") + config.sourceFile();
    return config.isComplete() ? config.DeviceName() : QStringLiteral("VLM");
}

void Configuration::ClearConfiguration()
{
    m_menus.clear();
    m_analogSel.clear();
    m_discSel.entries.clear();
    m_protect.clear();
    m_discrete.clear();
    m_currentMenu = 0;
    m_propagating.clear();
    // The flag is captured before reset so modifiedChanged(false) is emitted only if it was set,
    // while pagesChanged is always emitted.
    const bool wasModified = m_configModified;
    m_configModified = false;
    m_changedRows = 0;
    m_readNotSaved = false;
    m_linksFailed = false;
    m_settingsFileName.clear();
    setCompleteState(false);
    setSourceFile(QString());
    Q_EMIT pagesChanged();
    if (wasModified)
        Q_EMIT modifiedChanged(false);
}

bool Configuration::WriteSettingsFile(const QString &path)
{
    // A failed save leaves the marks, source file and read-not-saved flag as they were.
    if (!SaveDocumentFile(SettingsDocument(), path))
        return false;
    // Each changed row goes through UnChange, so m_changedRows drops to zero and every such row is
    // notified.
    clearAllMarks();
    setSourceFile(path);
    m_readNotSaved = false;
    return true;
}

void Configuration::clearAllMarks()
{
    for (int m = 0; m < m_menus.size(); ++m) {
        for (int r = 0; r < m_menus.at(m).rows.size(); ++r) {
            if (m_menus.at(m).rows.at(r).changed)
                UnChange(RowRef{m, r});
        }
    }
}

// ---- Full device read.

bool Configuration::ReadDescSel(const QString &reply)
{
    return ReadDescSelReply(reply, m_protect, m_discrete);
}

bool Configuration::ReadAnalogSel(const QString &reply)
{
    return ReadAnalogSelReply(reply, m_analogSel);
}

bool Configuration::ReadMain(const QString &reply)
{
    QList<MenuAddress> read;
    // The size check runs before anything is appended, so a reply that would exceed
    // kMaxDeviceMenus adds no menus at all; menus from earlier ReadMain calls count toward the
    // limit.
    if (!ReadMainReply(reply, read) || m_menus.size() + read.size() > kMaxDeviceMenus)
        return false;
    for (const MenuAddress &a : read) {
        SettingsMenu menu;
        menu.is.index = a.index;
        menu.is.stage = a.stage;
        m_menus.append(menu);
    }
    return true;
}

bool Configuration::BuildDiscSel()
{
    QList<MenuAddress> menus;
    // Menu addresses are passed in m_menus order, so BuildDiscSel must follow ReadMain.
    for (const SettingsMenu &m : m_menus)
        menus.append(MenuAddress{m.is.index, m.is.stage});
    m_discSel = ::BuildDiscSel(m_protect, m_discrete, menus);
    const bool valid = m_discSel.isValid();
    if (!valid)
        m_discSel.entries.clear(); // codes would name the wrong signals
    // The protection and discrete parts are used up whether or not the result is valid, so a
    // repeated BuildDiscSel without a new ReadDescSel works from empty parts.
    m_protect.clear();
    m_discrete.clear();
    return valid;
}

// ---- Row state rules.

void Configuration::notifyRow(RowRef r)
{
    if (!m_quiet)
        Q_EMIT rowChanged(r.menu, r.row);
}

void Configuration::MarkChanged(RowRef r)
{
    SettingRow &row = rowRef(r);
    // The counter grows only on a row's first mark, while SettingChanged runs on every mark, so
    // repeated edits of one row count once.
    m_changedRows += row.changed ? 0 : 1;
    row.changed = true;
    notifyRow(r);
    SettingChanged(true, row.menuNumber, row.rowNumber);
}

void Configuration::UnChange(RowRef r)
{
    // Read before the flag is cleared, so unmarking an unchanged row leaves the counter alone.
    m_changedRows -= row(r).changed ? 1 : 0;
    rowRef(r).changed = false;
    notifyRow(r);
    SettingChanged(false, 0, 0);
}

void Configuration::SetNumItem(RowRef r, int phase, int count, int choice)
{
    SettingRow &row = rowRef(r);
    // Each phase that reports a change sets its bit in pendingMarks, so the marks gathered over a
    // row's phases can be replayed at its last phase.
    if (row.list(phase).SetNumItem(count, choice >= 0 ? std::optional<int>(choice) : std::nullopt))
        row.pendingMarks |= quint8(1u << phase);
    notifyRow(r);
    // The editor notifies once per phase mark, and only after its last phase.
    int notifications = 0;
    if (!row.pendingMarks) {
        notifications = 0;
    } else if (phase == 0 && row.phaseCount < 2) {
        notifications = 1;
    } else if (phase == 1 && row.phaseCount < 3) {
        notifications = (row.pendingMarks & 1 ? 1 : 0) + 1;
    } else if (phase == 2) {
        notifications = (row.pendingMarks & 1 ? 1 : 0) + (row.pendingMarks & 2 ? 1 : 0) + 1;
    }
    if (notifications > 0)
        row.pendingMarks = 0;
    for (int i = 0; i < notifications; ++i)
        MarkChanged(r);
    // Committed only now: the change handlers compare with the text before.
    rowRef(r).list(phase).committed = row.list(phase).text();
}

void Configuration::SetNumItemLabel(RowRef r, int phase, int count, const QString &label)
{
    const ChoiceList &choices = row(r).list(phase).choices;
    int choice = -1;
    for (int c = 0; c < choices.size() && choice < 0; ++c) {
        if (choices.at(c).label == label)
            choice = c;
    }
    // An absent label selects nothing, and so the first entry.
    SetNumItem(r, phase, count, choice < 0 ? int(choices.size()) : choice);
}

void Configuration::AddRemItem(RowRef r, int phase, const QString &text)
{
    if (!contains(r))
        return;
    // Only an edit the list reports as Changed marks the row; any other result still repaints it
    // through notifyRow.
    const DropDown::Edit edit = rowRef(r).list(phase).AddRemItem(text);
    notifyRow(r);
    if (edit == DropDown::Edit::Changed)
        MarkChanged(r);
}

void Configuration::NewVarControl(RowRef r)
{
    rowRef(r).NewVarControl();
    notifyRow(r);
}

// ---- The user's edits.

void Configuration::userSelect(RowRef r, int phase, int entry)
{
    if (!contains(r))
        return;
    DropDown &list = rowRef(r).list(phase);
    // Out-of-range entries and reselecting the current one are ignored, so no row is marked
    // without a real change.
    if (entry < 0 || entry >= list.count() || entry == list.selected)
        return;
    list.selected = entry;
    MarkChanged(r);
}

QString Configuration::userEditText(RowRef r, const QString &text)
{
    if (!contains(r))
        return text;
    SettingRow &row = rowRef(r);
    // Text rows store the cleaned text and the caller gets it back to show; a result equal to the
    // stored text marks nothing.
    const QString accepted = row.textMode() ? cleanTextValue(text) : text;
    if (accepted != row.editorText) {
        row.editorText = accepted;
        MarkChanged(r);
    }
    return accepted;
}

void Configuration::userLeaveEditor(RowRef r)
{
    if (!contains(r))
        return;
    SettingRow &row = rowRef(r);
    const QString before = row.editorText;
    // Text rows are trimmed and an emptied one becomes "---"; Ffloat rows are rebuilt by
    // NewVarControl; other row types leave the editor with no notification at all.
    if (row.textMode()) {
        row.editorText = row.editorText.trimmed();
        if (row.editorText.isEmpty())
            row.editorText = QStringLiteral("---");
    } else if (row.lineType == Ffloat) {
        row.NewVarControl();
    } else {
        return;
    }
    // The problem is judged against the text as it stood on entry, before trimming or rebuilding.
    const QString problem = row.typedProblem(before);
    if (row.editorText != before)
        MarkChanged(r);
    else
        notifyRow(r);
    // A value typed back to what was read or loaded ("12,50" over 12.5), or a
    // refused text that leaves it so, changes nothing.
    if (row.changed && (row.lineType == Ffloat || row.lineType == Fstring) && atReadValue(row))
        unmarkRow(r);
    if (!problem.isEmpty())
        Q_EMIT inputRefused(r, problem);
}

void Configuration::userToggleBit(RowRef r, int box)
{
    // Boxes are numbered from 1 to the row's bits; other numbers, other row types and bad refs are
    // ignored.
    if (!contains(r) || row(r).lineType != Fbitfield || box < 1 || box > row(r).bits)
        return;
    rowRef(r).toggleBox(box);
    MarkChanged(r);
}
