/*
 * Adds the settings-comparison commands to the main window's menus and runs them. The open
 * configuration is compared either with a file read into a separate Configuration or with settings
 * read from the device through the session. The differences become row marks on the menu pages and
 * fill one comparison window that is reused until it is closed. The device comparison is
 * registered with the gate and starts only through StartOperation, so it runs as a gate operation.
 * The as-found flag lives in the session and is read from and written to Config.ini.
 */
#include "shell/ui/comparewindows.h"

#include "common/dialogservice.h"
#include "compare/asfoundfile.h"
#include "compare/ui/comparewindow.h"
#include "link/chain.h"
#include "settings/configuration.h"
#include "settings/settingsfiles.h"
#include "settings/ui/menupages.h"
#include "shell/devicesession.h"
#include "shell/operationgate.h"
#include "shell/programfolders.h"
#include "shell/ui/tmain.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString kCaption = QStringLiteral("Сравнение уставок");

// Matches a top-level menu by its exact title and returns null when there is none; addMenuItems
// then skips that menu's items.
QMenu *menuNamed(TMain &main, const QString &title)
{
    for (QAction *a : main.menuBar()->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

} // namespace

CompareWindows::CompareWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent)
    : QObject(parent), m_main(main), m_session(session), m_dialogs(dialogs)
{
    const QString ini = configIniPath(main.WorkFolder());
    session.asFound.enabled = loadAsFoundSetting(ini);
    // The lambda reads WorkFolder on each call instead of capturing today's value.
    session.asFound.outsideFolder = [&main] { return main.WorkFolder(); };
    main.gate().setOperation(OpCompareDevice, [this] { compareWithDevice(); });
    addMenuItems();
}

void CompareWindows::addMenuItems()
{
    if (QMenu *file = menuNamed(m_main, QStringLiteral("Файл"))) {
        auto *item = new QAction(QStringLiteral("Сравнить с файлом…"), file);
        item->setObjectName(QStringLiteral("CompareFileM"));
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        QAction *recent = m_main.findChild<QAction *>(QStringLiteral("RecentM"));
        // If no "RecentM" action exists, recent is null and Qt appends the item at the end of the
        // menu.
        file->insertAction(recent, item);
        connect(item, &QAction::triggered, this, &CompareWindows::compareWithFile);
    }
    if (QMenu *device = menuNamed(m_main, QStringLiteral("Устройство"))) {
        QAction *item = device->addAction(QStringLiteral("Сравнить с устройством"), this,
                                          [this] { m_main.gate().StartOperation(OpCompareDevice); });
        item->setObjectName(QStringLiteral("CompareDeviceM"));
        item->setShortcut(Qt::Key_F7);
        m_asFound = device->addAction(QStringLiteral("Сохранять уставки «как найдено» перед записью"));
        m_asFound->setObjectName(QStringLiteral("AsFoundM"));
        m_asFound->setCheckable(true);
        m_asFound->setChecked(m_session.asFound.enabled);
        // Every toggle updates the session at once and rewrites the flag in Config.ini.
        connect(m_asFound, &QAction::toggled, this, [this](bool on) {
            m_session.asFound.enabled = on;
            saveAsFoundSetting(configIniPath(m_main.WorkFolder()), on);
        });
    }
}

// The open configuration in the list's header: its file's name.
QString CompareWindows::openTitle() const
{
    const QString path = openSettingsPath(m_main.config());
    return path.isEmpty() ? QStringLiteral("конфигурация") : QFileInfo(path).fileName();
}

bool CompareWindows::compare(const Configuration &other, SettingsComparison &out)
{
    CompareOptions options;
    options.includeSame = true;
    out = CompareConfigurations(m_main.config(), other, options);
    if (out.ok)
        return true;
    // The first, strict comparison fails, for instance on configurations of different device
    // types, so the user is asked before the check is relaxed; Cancel abandons the comparison.
    if (m_dialogs.ShowDialog(kCaption, out.error + QStringLiteral("\nСравнить всё равно?"), IconQuestion,
                             ButtonsYesCancel) != DialogResult::Yes)
        return false;
    options.anyDeviceType = true;
    out = CompareConfigurations(m_main.config(), other, options);
    return out.ok;
}

// The other file is read into a configuration of its own: the open one does
// not change.
void CompareWindows::compareWithFile()
{
    if (!m_main.config().isOpen()) {
        m_dialogs.message(kCaption, QStringLiteral("Нет открытой конфигурации"), IconWarning);
        return;
    }
    Configuration other;
    SettingsFiles files(other, m_dialogs, m_main.chooser());
    // The other file is chosen from the data folder with the current admin mode; if the user
    // cancels or the file fails to open, nothing is compared.
    const FlowResult opened = files.OpenSettingsFile(SettingsFolders{m_main.DataFolder(), m_main.AdminMode()});
    if (!opened.done)
        return;
    SettingsComparison comparison;
    if (!compare(other, comparison))
        return;
    show(comparison, CompareTitles{openTitle(), QFileInfo(opened.path).fileName()});
}

// Operation: the device's settings are read aside; a read that fails marks
// nothing and leaves the open configuration as it was.
void CompareWindows::compareWithDevice()
{
    if (!m_main.config().isOpen()) {
        m_dialogs.message(kCaption, QStringLiteral("Нет открытой конфигурации"), IconWarning);
        // This runs as a gate operation, so the early return ends the operation itself.
        m_main.gate().FinishOperation();
        return;
    }
    // The settings are read asynchronously; when the read fails the callback does nothing, leaving
    // the marks and window as they were.
    m_session.deviceSettings.ReadForCompare([this](bool read) {
        if (!read)
            return;
        // On a successful read the link chain is finished first, then the device's settings are
        // compared exactly as a file would be.
        chain::Finish(m_session.link);
        SettingsComparison comparison;
        if (compare(m_session.deviceSettings.settings(), comparison))
            show(comparison, CompareTitles{openTitle(), QStringLiteral("устройство")});
    });
}

void CompareWindows::show(const SettingsComparison &comparison, const CompareTitles &titles)
{
    QList<RowMark> marks;
    for (const SettingDifference &d : comparison.items) {
        // Equal settings and differences with no row in the open configuration get no mark.
        if (!d.differs() || !d.thisRow.isValid())
            continue;
        QString tip = titles.otherSide + QStringLiteral(": ");
        // OnlyThis means the setting exists only in the open configuration, so there is no other
        // value to show.
        tip += d.kind == SettingDifference::OnlyThis ? QStringLiteral("нет такой уставки") : d.otherValue;
        if (!d.part.isEmpty())
            tip = d.part + QStringLiteral(", ") + tip;
        // Only neighbouring differences on the same row merge: two bits of one row in a row become
        // one mark whose tip has two lines, each starting with its part.
        if (!marks.isEmpty() && marks.last().row == d.thisRow)
            marks.last().tip += QLatin1Char('\n') + tip; // bit by bit, phase by phase
        else
            marks.append(RowMark{d.thisRow, tip});
    }
    m_main.pages()->setMarks(marks);
    // WA_DeleteOnClose destroys the window when it is closed and the QPointer turns null, so the
    // next comparison builds a new window.
    if (!m_window) {
        m_window = new CompareWindow(m_dialogs, m_main.chooser(), &m_main);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_window, &CompareWindow::rowChosen, &m_main, &TMain::showRow);
        // The marks belong to the comparison: they go with its window.
        MenuPages *pages = m_main.pages();
        connect(m_window, &QObject::destroyed, pages, [pages] { pages->setMarks({}); });
    }
    // The export folder is set on every show so that it follows the current DataFolder.
    m_window->setExportFolder(m_main.DataFolder());
    m_window->setComparison(comparison, titles);
    m_window->show();
    m_window->raise();
}
