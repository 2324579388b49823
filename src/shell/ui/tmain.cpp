/*
 * Builds the program's main window and routes its commands. File commands go through runCommand,
 * which blocks re-entry and commits the focused editor, before reaching the file flows; device
 * reads and writes start operations on the gate instead. The gate drives the status text, the
 * progress bar, the cancel button and which controls are enabled. Configuration signals update the
 * title and switch between the menu pages and the start page. A periodic system timer runs queued
 * start requests once the program is idle, updates the clock, ticks the gate and watches the open
 * file's folder. An application-wide event filter steers the mouse wheel into page scrolling and
 * unchecks feature buttons when their windows hide.
 */
#include "shell/ui/tmain.h"

#include "settings/ui/menupages.h"
#include "shell/ui/startpage.h"
#include "shell/ui/tabout.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/programdata.h"
#include "common/messagelog.h"
#include "common/ui/helpwindow.h"
#include "common/ui/fonts.h"
#include "common/ui/messagelogwindow.h"
#include "common/ui/widgetdialog.h"
#include "settings/ui/findsettingwindow.h"
#include "settings/ui/menupanel.h"
#include "settings/writerefusal.h"
#include "shell/programfolders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// This is the normal tick period; when the program starts with a start action, the first tick uses
// kStartDelayMs instead and timerSysTick then restores this period.
constexpr int kSysPeriodMs = 500;
constexpr int kStartDelayMs = 10;
// The number of pixels wheelOverPages scrolls per wheel event, whatever the size of the delta.
constexpr int kWheelStep = 20;
constexpr int kStatusTicks = 10;
constexpr int kMessageTicks = 60; // half a minute

// updateTitle compares the configuration title with this to tell when no configuration names the
// window.
const QString kProgramTitle = QStringLiteral("VLM");
constexpr int kDefaultWidth = 1060;

// A label that takes the room the tool bar has left and cuts its text to fit.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // The small width hint lets the tool bar shrink the label rather than grow for a long page
    // title, while the height still follows the text.
    QSize sizeHint() const override { return QSize(120, QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

protected:
    // Draws the elided text itself, so a long title ends in an ellipsis instead of being clipped,
    // and text() still holds the full string.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

} // namespace

// When the setup gives no message log, one is created here with the setup's dialog service and the
// window as its parent; m_dialogs is that log, so every dialog shown through it is also recorded.
TMain::TMain(const TMainSetup &setup, QWidget *parent)
    : QMainWindow(parent), m_messages(setup.messages ? setup.messages : new MessageLog(*setup.dialogs, this)),
      m_dialogs(*m_messages), m_chooser(*setup.chooser), m_desktop(*setup.desktop),
      m_files(m_config, m_dialogs, m_chooser, &m_gate), m_recent(setup.WorkFolder), m_workFolder(setup.WorkFolder),
      m_programFolder(setup.programFolder)
{
    setObjectName(QStringLiteral("TMain"));
    setFont(settingsFont());
    // Read from the work folder; closeEvent writes it back.
    m_dataFolder = loadDataFolder(m_workFolder);

    m_pages = new MenuPages(m_config, this);
    // Exactly one of the pages and the start page is visible, chosen by isComplete, both here and
    // on every completeChanged below.
    m_pages->setVisible(m_config.isComplete());
    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages, 1);
    // Without a configuration the window says what to do instead of showing grey.
    m_start = new StartPage(centre);
    m_start->setVisible(!m_config.isComplete());
    m_start->setRecentFiles(m_recent.files());
    layout->addWidget(m_start, 1);
    setCentralWidget(centre);
    connect(m_start, &StartPage::openRequested, this, &TMain::OpenSettingsFile);
    connect(m_start, &StartPage::readRequested, this, &TMain::ReadDevice);
    connect(m_start, &StartPage::recentChosen, this, &TMain::openRecent);

    // The start page already exists when createMenus calls setLinkStatus, so the port text reaches
    // it.
    createMenus();
    createToolBar();
    createStatusBar();
    buildManualsMenu();

    connect(&m_gate, &OperationGate::controlsEnabledChanged, this, &TMain::updateControls);
    connect(&m_gate, &OperationGate::statusChanged, m_statusText, &QLabel::setText);
    // A maximum of zero or less is raised to 1 so the bar always has a range, and the position is
    // clamped into it; for example (5, 0) shows 1 of 1. The text appears only once the position is
    // above zero.
    connect(&m_gate, &OperationGate::progressChanged, this, [this](int position, int maximum) {
        m_progress->setMaximum(qMax(1, maximum));
        m_progress->setValue(qMin(position, qMax(1, maximum)));
        m_progress->setTextVisible(position > 0);
    });
    connect(&m_config, &Configuration::completeChanged, this, &TMain::updateTitle);
    connect(&m_config, &Configuration::sourceFileChanged, this, &TMain::updateTitle);
    connect(&m_config, &Configuration::modifiedChanged, this, &TMain::updateTitle);
    // Every message shown stays readable in the status bar after its dialog has gone.
    connect(m_messages, &MessageLog::added, this,
            [this](const LoggedMessage &message) { m_gate.ShowStatus(message.oneLine(), kMessageTicks); });
    // The refusal goes through the log, so the added connection above also puts it in the status
    // bar.
    connect(&m_config, &Configuration::inputRefused, this, [this](RowRef, const QString &message) {
        m_messages->add(QStringLiteral("Ввод значения"), message, IconWarning);
    });
    // New menus (a device read, a close) are no longer the file's; a load names it again after.
    connect(&m_config, &Configuration::pagesChanged, this, [this] { m_configFile.clear(); });
    connect(&m_config, &Configuration::completeChanged, m_pages, &QWidget::setVisible);
    connect(&m_config, &Configuration::completeChanged, m_start, [this](bool shown) { m_start->setVisible(!shown); });
    // Every page change allows wheel scrolling again, even if a drop-down had reported itself open
    // before the change.
    connect(m_pages, &MenuPages::activeMenuChanged, this, [this] {
        m_wheelAllowed = true;
        updateCurTabName();
    });
    // While a drop-down is open, wheelOverPages does not scroll the page.
    connect(m_pages, &MenuPages::dropDown, this, [this](bool open) { m_wheelAllowed = !open; });
    // The filter is installed on the whole application so wheel and hide events reach eventFilter
    // before their targets; the destructor removes it.
    qApp->installEventFilter(this);
    // Pages turn from the keyboard too.
    const auto turn = [this](int step) {
        QTabBar *tabs = m_pages->tabBar(); // shown pages only
        // Stepping past either end does nothing, with no wrap-around.
        const int tab = tabs->currentIndex() + step;
        if (tab >= 0 && tab < tabs->count())
            tabs->setCurrentIndex(tab);
    };
    // Ctrl+PageDown and Ctrl+Tab turn forward; Ctrl+PageUp and Ctrl+Shift+Backtab turn back.
    for (const QKeyCombination key : {QKeyCombination(Qt::CTRL, Qt::Key_PageDown), QKeyCombination(Qt::CTRL, Qt::Key_Tab)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [turn] { turn(1); });
    for (const QKeyCombination key :
         {QKeyCombination(Qt::CTRL, Qt::Key_PageUp), QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Backtab)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [turn] { turn(-1); });

    // The start action runs on the first tick, when every window exists.
    connect(&m_timerSys, &QTimer::timeout, this, &TMain::timerSysTick);
    const StartRequest &start = setup.commandLine.start;
    // With a start action the first tick comes after 10 ms rather than 500, and timerSysTick then
    // restores the normal period.
    if (start.StartAction != StartNothing) {
        m_startQueue.append(start);
        m_timerSys.start(kStartDelayMs);
    } else {
        m_timerSys.start(kSysPeriodMs);
    }
    // This runs after the menus exist because setAdminMode shows or hides the conversion actions
    // and updates the link label.
    setAdminMode(setup.commandLine.AdminMode);
    updateTitle();

    // Wide enough for a page's name with its description beside the tool bar,
    // where the screen allows (a 1280 wide laptop screen does).
    setMinimumSize(850, 250);
    // Without a primary screen the width is 0, and qBound then yields 850. On a 1280-wide screen,
    // 1280 - 80 = 1200 is bounded to 1060; the height is 374 plus the menu bar, tool bar and
    // status bar hints.
    const int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().width() : 0;
    resize(qBound(850, screenWidth - 80, kDefaultWidth),
           374 + menuBar()->sizeHint().height() + m_toolBar->sizeHint().height() + statusBar()->sizeHint().height());
    // Centres the window on the primary screen's available area.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMain::~TMain()
{
    // The filter is removed first so that no event reaches a half-destroyed window.
    qApp->removeEventFilter(this);
    // The rows go while the configuration they show still exists (a row
    // losing the focus commits its editor).
    delete m_pages;
    m_pages = nullptr;
}

// Creates an action owned by the window, with an object name for lookup, the given shortcut and a
// slot that takes no arguments.
QAction *TMain::action(const char *name, const QString &text, void (TMain::*slot)(), const QKeySequence &keys)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
}

void TMain::createMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    m_fileMenu->addAction(action("OpenM", QStringLiteral("Открыть"), &TMain::OpenSettingsFile, QKeySequence::Open));
    QAction *record = m_fileMenu->addAction(QStringLiteral("Открыть осциллограмму"), this, &TMain::recordViewRequested);
    record->setObjectName(QStringLiteral("OpenOscM"));
    m_fileMenu->addAction(action("SaveM", QStringLiteral("Сохранить"), &TMain::SaveSettings, QKeySequence::Save));
    m_fileMenu->addAction(
        action("SaveAsM", QStringLiteral("Сохранить как"), &TMain::SaveSettingsAs, QKeySequence::SaveAs));
    QAction *report = m_fileMenu->addAction(QStringLiteral("Сохр. протокол"), this, [this] { WriteSettingsText(false); });
    report->setObjectName(QStringLiteral("SaveRepM"));
    QAction *map = m_fileMenu->addAction(QStringLiteral("Сохр. карту памяти"), this, [this] { WriteSettingsText(true); });
    map->setObjectName(QStringLiteral("SaveCartM"));
    m_recentMenu = m_fileMenu->addMenu(QStringLiteral("Последние файлы"));
    m_recentMenu->menuAction()->setObjectName(QStringLiteral("RecentM"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TMain::fillRecentMenu);
    // The menu is filled once now and again each time it is about to show, so each item's enabled
    // state follows whether its file exists at that moment.
    fillRecentMenu();
    QAction *close = m_fileMenu->addAction(QStringLiteral("Закрыть все"), this, [this] { CloseConfiguration(); });
    close->setObjectName(QStringLiteral("CloseM"));
    QAction *exit = m_fileMenu->addAction(QStringLiteral("Выход"), this, &QWidget::close);
    exit->setObjectName(QStringLiteral("ExitM"));
    exit->setShortcut(QKeySequence::Quit);
    // Both conversion actions stay hidden until setAdminMode turns administrator mode on.
    m_toContainer = m_fileMenu->addAction(QStringLiteral("xml => suz, sme, smr"), this, [this] { ConvertFiles(true); });
    m_toContainer->setObjectName(QStringLiteral("xmlTosuzsmesmr"));
    m_toXml = m_fileMenu->addAction(QStringLiteral("suz, sme, smr => xml"), this, [this] { ConvertFiles(false); });
    m_toXml->setObjectName(QStringLiteral("suzsmesmrToxml"));

    m_deviceMenu = menuBar()->addMenu(QStringLiteral("Устройство"));
    m_deviceMenu->addAction(action("ReadM", QStringLiteral("Считать"), &TMain::ReadDevice, Qt::Key_F5));
    m_deviceMenu->addAction(action("WriteM", QStringLiteral("Записать"), &TMain::WriteDevice, Qt::Key_F6));

    m_setup = menuBar()->addAction(QStringLiteral("Настройки"));
    m_setup->setObjectName(QStringLiteral("SetupM"));
    connect(m_setup, &QAction::triggered, this, &TMain::portSettingsRequested);

    QMenu *view = menuBar()->addMenu(QStringLiteral("Вид"));
    QAction *log = view->addAction(QStringLiteral("Журнал сообщений"), this, &TMain::showMessageLog);
    log->setObjectName(QStringLiteral("MessageLogM"));
    QAction *find = view->addAction(QStringLiteral("Найти настройку"), this, &TMain::showFindWindow);
    find->setObjectName(QStringLiteral("FindM"));
    find->setShortcut(QKeySequence::Find);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Справка"));
    QAction *helpItem = help->addAction(QStringLiteral("Справка"), this, [this] {
        // The chapter of the window help was called from (F1 works in every window).
        const QString guide = userGuidePath(helpPageOf(QApplication::activeWindow(), QStringLiteral("guide-vlm.md")));
        if (!openHelp(m_desktop, helpFilePath(m_programFolder), guide))
            m_dialogs.message(QStringLiteral("Справка"),
                              QStringLiteral("Не удалось открыть файл справки:\n") + QDir::toNativeSeparators(guide),
                              IconWarning);
    });
    helpItem->setObjectName(QStringLiteral("Helpmm"));
    helpItem->setShortcut(QKeySequence::HelpContents);
    // Application-wide, so the help key also works while another window of the program is active.
    helpItem->setShortcutContext(Qt::ApplicationShortcut);
    m_manualsMenu = help->addMenu(QStringLiteral("Описания Устройств   "));
    m_manualsMenu->menuAction()->setObjectName(QStringLiteral("AboutDev"));
    m_about = help->addAction(QStringLiteral("О программе"), this, [this] {
        // A dialog on the stack, run modally and destroyed when the lambda returns.
        TAbout about(this);
        about.exec();
    });
    m_about->setObjectName(QStringLiteral("AboutM"));

    // Drawn in the menu bar from half the window's width on.
    m_linkLabel = new QLabel(menuBar());
    m_linkLabel->setObjectName(QStringLiteral("UM"));
    m_linkLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This is the initial link text; later setLinkStatus calls replace it.
    setLinkStatus(QStringLiteral("USB"));
}

void TMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Панель"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(20, 20));
    const auto button = [this](const char *name, QStyle::StandardPixmap icon, const QString &hint) {
        auto *b = new QToolButton(m_toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFixedSize(27, 26);
        m_toolBar->addWidget(b);
        return b;
    };
    connect(button("ButOpen", QStyle::SP_DialogOpenButton, QStringLiteral("Открыть")), &QToolButton::clicked, this,
            &TMain::OpenSettingsFile);
    connect(button("ButSave", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить")), &QToolButton::clicked,
            this, &TMain::SaveSettings);
    m_toolBar->addSeparator();
    connect(button("ButRead", QStyle::SP_ArrowDown, QStringLiteral("Считать с устройства")),
            &QToolButton::clicked, this, &TMain::ReadDevice);
    connect(button("ButWrite", QStyle::SP_ArrowUp, QStringLiteral("Записать в устройство")),
            &QToolButton::clicked, this, &TMain::WriteDevice);
    m_toolBar->addSeparator();
    static const struct
    {
        const char *name;
        QStyle::StandardPixmap icon;
        const char *hint;
    } features[] = {{"ShowMsr", QStyle::SP_ComputerIcon, "Измерения/Контроль"},
                    {"ShowEvent", QStyle::SP_FileDialogDetailedView, "Регистратор событий"},
                    {"ShowOsc", QStyle::SP_MediaPlay, "Регистратор сигналов"}};
    // The index doubles as the FeatureWindow value, so the table's order must match that enum and
    // the 0-to-2 indexing of m_featureButtons and m_featureWindows.
    for (int i = 0; i < 3; ++i) {
        QToolButton *b = button(features[i].name, features[i].icon, QString::fromUtf8(features[i].hint));
        b->setCheckable(true);
        b->setEnabled(false); // until the feature's window is there
        connect(b, &QToolButton::clicked, this, [this, i] { toggleFeatureWindow(FeatureWindow(i)); });
        m_featureButtons[i] = b;
    }
    m_toolBar->addSeparator();
    connect(button("ButInfo", QStyle::SP_MessageBoxInformation, QStringLiteral("Информация об устройстве")),
            &QToolButton::clicked, this, &TMain::deviceInfoRequested);
    m_toolBar->addSeparator();
    m_curTabName = new ElidedLabel(m_toolBar);
    m_curTabName->setObjectName(QStringLiteral("CurTabName"));
    m_curTabName->setFont(fonts::pixels(fonts::Family::Arial, 13, true));
    // The label expands into the space the tool bar has left, and ElidedLabel's small size hints
    // let it shrink again.
    m_curTabName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(m_curTabName);
}

void TMain::createStatusBar()
{
    m_statusText = new QLabel(this);
    m_statusText->setObjectName(QStringLiteral("StatusText"));
    m_statusText->setMinimumWidth(190); // grows with a long text: a percentage is never cut off
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // %v and %m are the current value and the maximum, so the bar reads "3 из 10" for step 3 of
    // 10.
    m_progress->setFormat(QStringLiteral("%v из %m")); // the step of a long read or write
    m_progress->setTextVisible(false);                 // while there is none
    m_progress->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("ButCancel"));
    m_cancel->setToolTip(QStringLiteral("Остановить после текущего запроса (Esc)"));
    m_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancel->hide();
    // The button is disabled after one click so a cancel is requested only once;
    // cancelOfferChanged enables it again with each new offer.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_gate.requestCancel();
        m_cancel->setEnabled(false);
    });
    connect(&m_gate, &OperationGate::cancelOfferChanged, this, [this](bool offered) {
        m_cancel->setEnabled(true);
        m_cancel->setVisible(offered);
    });
    // This is an initial range; the gate's progress reports later set their own maximum.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMinimumWidth(300);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("Clock"));
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(m_statusText, 2);
    statusBar()->addWidget(m_progress, 1);
    statusBar()->addWidget(m_cancel);
    // Added as a permanent widget, so the clock stays at the right edge and temporary status
    // messages do not cover it.
    statusBar()->addPermanentWidget(m_clock);
}

void TMain::buildManualsMenu()
{
    const QList<DeviceManual> manuals = FindManuals(m_workFolder);
    int tag = 0;
    for (const DeviceManual &manual : manuals) {
        QAction *item = m_manualsMenu->addAction(manual.caption);
        // Tags count from 1 in the order FindManuals returned the manuals.
        item->setData(++tag);
        const QString path = manual.path; // the file itself, whatever the caption says
        connect(item, &QAction::triggered, this, [this, path] { m_desktop.openPath(path); });
    }
    // The submenu is disabled rather than left empty when no manual is found.
    m_manualsMenu->setEnabled(!manuals.isEmpty());
}

void TMain::setAdminMode(bool on)
{
    // Once on, the mode stays on until the program ends.
    const bool was = m_adminMode;
    m_adminMode = m_adminMode || on;
    m_config.setAdminMode(m_adminMode);
    m_toContainer->setVisible(m_adminMode);
    m_toXml->setVisible(m_adminMode);
    // Re-applies the current link text so that the label gains the admin prefix and the red
    // colour.
    setLinkStatus(m_linkStatus);
    updateTitle();
    // The signal fires only when the mode actually switches on, not on repeated calls.
    if (m_adminMode != was)
        Q_EMIT adminModeChanged(m_adminMode);
}

void TMain::setDataFolder(const QString &folder)
{
    m_dataFolder = folder;
}

void TMain::setLinkStatus(const QString &text)
{
    m_linkStatus = text;
    m_linkLabel->setText(linkStatusText());
    // The start page may not exist yet, so it is checked before use.
    if (m_start)
        m_start->setPortText(text);
    // The label is resized to its new text because no layout sizes it.
    m_linkLabel->adjustSize();
    m_linkLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 9pt; color: %1")
                                   .arg(m_adminMode ? QStringLiteral("red") : QStringLiteral("#800080")));
}

void TMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Keeps the link label at half the window's width, 4 pixels from the top of the menu bar.
    m_linkLabel->move(width() / 2, 4);
}

QString TMain::linkStatusText() const
{
    // In administrator mode "USB" becomes "AdminMode, USB".
    return (m_adminMode ? QStringLiteral("AdminMode, ") : QString()) + m_linkStatus;
}

void TMain::updateTitle()
{
    const QString title = ConfigurationTitle(m_config);
    // "*" while the configuration has changes nobody has saved or written.
    const QString mark = m_config.isOpen() && m_config.ConfigModified() ? QStringLiteral("*") : QString();
    // When the title is just the program title, administrator mode shows "Admin" instead; the
    // unsaved mark is put in front either way.
    setWindowTitle(mark + (m_adminMode && title == kProgramTitle ? QStringLiteral("Admin") : title));
}

void TMain::showMessageLog()
{
    MessageLogWindow::showFor(*m_messages, this);
}

void TMain::showFindWindow()
{
    // The find window is created on first use and kept. pagesChanged refreshes it even while it is
    // hidden, and it is refreshed again on every show.
    if (!m_findWindow) {
        m_findWindow = new FindSettingWindow(m_config, this);
        connect(m_findWindow, &FindSettingWindow::rowChosen, this, &TMain::showRow);
        connect(&m_config, &Configuration::pagesChanged, m_findWindow, &FindSettingWindow::refresh);
    }
    m_findWindow->refresh();
    m_findWindow->show();
    m_findWindow->raise();
    m_findWindow->activateWindow();
    m_findWindow->searchBox()->setFocus();
    m_findWindow->searchBox()->selectAll();
}

void TMain::showRow(RowRef ref)
{
    // Nothing happens for a row that is not in the configuration, or while the pages are disabled.
    if (!m_config.contains(ref) || !m_pages->isEnabled())
        return;
    m_pages->setActiveMenu(ref.menu);
    TMenuPanel *row = m_pages->panel(ref);
    QScrollArea *area = m_pages->activeScrollArea();
    if (!row || !area)
        return;
    // Margins of 0 and the row's full height ask the area to show the whole row, not only its top.
    area->ensureWidgetVisible(row, 0, row->height());
    activateWindow();
    row->focusEditor();
    // Highlighted for a few seconds, so the eye finds it on a full page.
    row->setStyleSheet(QStringLiteral("TMenuPanel { background: #fff1a8; }"));
    // The row is the context object, so if the row is destroyed within 3 s the reset is dropped.
    QTimer::singleShot(3000, row, [row] { row->setStyleSheet(QString()); });
}

void TMain::updateCurTabName()
{
    m_curTabName->setText(m_config.isComplete() ? m_pages->activeTitle() : QString());
    m_curTabName->setToolTip(m_curTabName->text()); // all of it, when the window is too narrow
}

void TMain::updateControls(bool controls, bool settings)
{
    // The controls flag covers the file and device menus, the about action, the pages and the tool
    // bar; the settings action follows its own flag.
    m_fileMenu->setEnabled(controls);
    m_deviceMenu->setEnabled(controls);
    m_about->setEnabled(controls);
    m_pages->setEnabled(controls);
    m_toolBar->setEnabled(controls);
    m_setup->setEnabled(settings);
}

SettingsFolders TMain::folders() const
{
    return SettingsFolders{m_dataFolder, m_adminMode};
}

void TMain::applyResult(const FlowResult &result)
{
    if (!result.movedDataFolder.isEmpty())
        m_dataFolder = result.movedDataFolder;
    updateCurTabName();
}

bool TMain::isIdle() const
{
    // Idle means no gate operation, no file command, and no modal, popup or widget dialog open;
    // queued start actions and the missing-folder message wait for this.
    return m_gate.isIdle() && !m_inCommand && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
           !WidgetDialogService::openDialog();
}

// ---- Commands.

// A file command asks questions in nested event loops; the timer must not
// start another one meanwhile, and the row being edited is committed first.
bool TMain::runCommand(const std::function<void()> &body)
{
    // A call made while a command is already running, for example from inside that command's
    // nested event loop, returns false without running the body.
    if (m_inCommand)
        return false;
    commitFocusedEditor();
    m_inCommand = true;
    body();
    m_inCommand = false;
    // The page title is refreshed because a command can load or clear the menus.
    updateCurTabName();
    return true;
}

void TMain::OpenSettingsFile()
{
    runCommand([&] { rememberFile(m_files.OpenSettingsFile(folders())); });
}

bool TMain::LoadSettingsFile(const QString &path)
{
    FlowResult result;
    // result keeps its default value when runCommand refuses to run the body.
    runCommand([&] { result = m_files.LoadSettingsFile(folders(), path); rememberFile(result); });
    return result.done;
}

void TMain::SaveSettings()
{
    runCommand([&] { rememberFile(m_files.SaveSettings(folders())); });
}

void TMain::SaveSettingsAs()
{
    runCommand([&] { rememberFile(m_files.SaveSettingsAs(folders())); });
}

void TMain::rememberFile(const FlowResult &result)
{
    applyResult(result);
    // Only a finished flow that has a path names the open file and joins the recent list; the data
    // folder change is applied in every case.
    if (!result.done || result.path.isEmpty())
        return;
    m_configFile = result.path;
    m_recent.add(result.path);
    m_start->setRecentFiles(m_recent.files());
}

void TMain::fillRecentMenu()
{
    m_recentMenu->clear();
    for (const QString &path : m_recent.files()) {
        QAction *item = m_recentMenu->addAction(QDir::toNativeSeparators(path), this, [this, path] { openRecent(path); });
        item->setEnabled(QFileInfo(path).isFile());
    }
    m_recentMenu->setEnabled(!m_recent.files().isEmpty());
}

void TMain::openRecent(const QString &path)
{
    // The file may have vanished since the list was built, so it is checked again here; rebuilding
    // the start page list then greys the item out.
    if (!QFileInfo(path).isFile()) {
        m_dialogs.message(QStringLiteral("Ошибка открытия файла"),
                          QStringLiteral("Файл не найден:\n") + QDir::toNativeSeparators(path), IconError);
        m_start->setRecentFiles(m_recent.files());
        return;
    }
    LoadSettingsFile(path);
}

bool TMain::CloseConfiguration()
{
    bool closed = false;
    FlowResult saved;
    // closed stays false when a command is already running, which makes closeEvent keep the window
    // open.
    runCommand([&] { closed = m_files.CloseConfiguration(folders(), &saved); applyResult(saved); });
    return closed;
}

void TMain::WriteSettingsText(bool map)
{
    runCommand([&] { applyResult(m_files.WriteSettingsText(folders(), map)); });
}

void TMain::ConvertFiles(bool toContainer)
{
    // This check also stops direct calls, because outside administrator mode the actions are only
    // hidden.
    if (!m_adminMode)
        return;
    runCommand([&] { applyResult(m_files.ConvertFiles(folders(), toContainer)); });
}

void TMain::ReadDevice()
{
    // Device commands skip runCommand, but they still commit the row being edited first.
    commitFocusedEditor();
    m_gate.StartOperation(OpReadSettings);
}

void TMain::WriteDevice()
{
    commitFocusedEditor();
    // The write starts only when RefuseWriteOfFailedLinks returns false.
    if (!RefuseWriteOfFailedLinks(m_config, m_dialogs))
        m_gate.StartOperation(OpWriteSettings);
}

void TMain::commitFocusedEditor()
{
    if (TMenuPanel *row = m_pages->focusedPanel())
        row->commitEdit();
}

// ---- Start actions and handed-over command lines.

bool TMain::holdsUnsavedChanges(const QString &settingsFile) const
{
    // This is true only when the open, modified configuration came from this same file. Both paths
    // are made absolute and cleaned before comparing, so a relative name and an absolute name for
    // the same file match.
    return m_config.isOpen() && m_config.ConfigModified() && !m_configFile.isEmpty() &&
           QDir::cleanPath(QFileInfo(m_configFile).absoluteFilePath()) ==
               QDir::cleanPath(QFileInfo(settingsFile).absoluteFilePath());
}

void TMain::timerSysTick()
{
    // Restores the 500 ms period after the short first tick; later ticks skip the call.
    if (m_timerSys.interval() != kSysPeriodMs)
        m_timerSys.setInterval(kSysPeriodMs);
    runQueuedStart();
    m_clock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss ")));
    m_gate.systemTick();
    checkOpenFolder();
    Q_EMIT systemTick();
}

// The folder of the open settings file was removed (the device was deleted in
// the project editor): said once, while nothing else runs; saving then asks where to.
void TMain::checkOpenFolder()
{
    // The folder is empty when nothing is open or the configuration has no file, and that clears
    // the remembered folder.
    const QString folder = m_config.isOpen() && !m_configFile.isEmpty() ? QFileInfo(m_configFile).absolutePath() : QString();
    if (folder.isEmpty() || QFileInfo(folder).isDir()) {
        m_goneFolder.clear();
        return;
    }
    // m_goneFolder limits the warning to once per vanished folder. It is cleared once the folder
    // exists again or no file is open, so a later removal warns again.
    if (m_goneFolder == folder || !isIdle())
        return;
    m_goneFolder = folder;
    m_dialogs.message(QStringLiteral("Файл уставок"),
                      QStringLiteral("Папка открытого файла уставок удалена:\n") + QDir::toNativeSeparators(folder) +
                          QStringLiteral("\nПри сохранении будет предложено выбрать другое место."),
                      IconWarning);
}

void TMain::runQueuedStart()
{
    // Runs at most one request per call; the rest wait for later ticks.
    if (m_startQueue.isEmpty() || !isIdle())
        return;
    // Taken off the queue before it runs, so that it cannot run twice.
    const StartRequest request = m_startQueue.takeFirst();
    runStartAction(request);
}

void TMain::runStartAction(const StartRequest &request)
{
    switch (request.StartAction) {
    case StartOpenSettings:
        // A name that leads nowhere must not close what is open.
        if (!QFileInfo(request.StartFile).isFile()) {
            m_dialogs.message(QStringLiteral("Ошибка открытия файла"),
                              QStringLiteral("Файл не найден:\n") + request.StartFile, IconError);
            break;
        }
        // LoadSettingsFile goes through runCommand, so if a command is already running this
        // request is dropped rather than requeued.
        LoadSettingsFile(request.StartFile);
        break;
    // Event files are not opened here; the file name goes out in a signal.
    case StartOpenEvents: Q_EMIT eventFileRequested(request.StartFile); break;
    case StartRefuseSmr:
        m_dialogs.message(QStringLiteral("Ошибка открытия файла"), QStringLiteral("Файлы *.smr служебные"),
                          IconWarning);
        break;
    case StartRefuseSme:
        m_dialogs.message(QStringLiteral("Ошибка открытия файла"), QStringLiteral("Файлы *.sme служебные"),
                          IconWarning);
        break;
    // StartNothing and any other action are ignored.
    default: break;
    }
}

void TMain::receiveCommandLine(const QStringList &arguments)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The arguments are parsed against the current administrator mode.
    const ForwardedCommand command = ParseForwarded(arguments, m_adminMode);
    if (command.switchAdminOn) {
        setAdminMode(true);
        m_dialogs.message(QStringLiteral("Admin"), QStringLiteral("Включен режим администратора"), IconInformation);
    }
    if (command.alreadyRunning)
        m_dialogs.message(QStringLiteral("Внимание"), QStringLiteral("Программа уже запущена"), IconWarning);
    if (command.start.StartAction != StartNothing) {
        // Requests from the command line share the queue with the start-up request, so they run
        // one at a time and only when the program is idle.
        m_startQueue.append(command.start);
        // At once when idle, else on the first tick that finds the program idle.
        QTimer::singleShot(0, this, &TMain::runQueuedStart);
    }
}

// ---- Closing.

void TMain::closeEvent(QCloseEvent *event)
{
    // Closing is refused outright while a file command's dialogs are open.
    if (m_inCommand) {
        event->ignore();
        return;
    }
    commitFocusedEditor();
    // Pending operations are aborted only after the user confirms; any answer other than Yes keeps
    // the window open.
    if (m_gate.requestPending()) {
        if (m_dialogs.ShowDialog(QStringLiteral("Закрытие программы"),
                                 QStringLiteral("Вы действительно хотите прервать все операции?"), IconQuestion,
                                 ButtonsYesCancel) != DialogResult::Yes) {
            event->ignore();
            return;
        }
        m_gate.abortAll();
    }
    // Unsaved edits are offered for saving even when operations were cut short.
    if (!CloseConfiguration()) {
        event->ignore();
        return;
    }
    // From here on the window closes for certain: both timers stop so that no tick or auto-read
    // runs during teardown, and the data folder is saved.
    m_timerSys.stop();
    m_gate.TimerAutoRead().stop();
    saveDataFolder(m_workFolder, m_dataFolder);
    Q_EMIT closing();
    event->accept();
}

// ---- The mouse wheel: it turns pages, never a drop-down's value.

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel event that wheelOverPages consumes never reaches its target.
    if (event->type() == QEvent::Wheel && wheelOverPages(watched, event))
        return true;
    // setFeatureWindow installs this filter on each feature window, so hiding one unchecks its
    // button however the window was closed.
    if (event->type() == QEvent::Hide)
        for (int i = 0; i < 3; ++i)
            if (watched == m_featureWindows[i].data())
                m_featureButtons[i]->setChecked(false);
    return QMainWindow::eventFilter(watched, event);
}

bool TMain::wheelOverPages(QObject *watched, QEvent *event)
{
    auto *target = qobject_cast<QWidget *>(watched);
    // Only wheel events on widgets inside the visible pages are handled.
    if (!target || !m_pages->isVisible() || !m_pages->isAncestorOf(target))
        return false;
    QComboBox *underMouse = nullptr;
    // Walks up to the pages and remembers the outermost combo box, so the combo box's own child
    // widgets count as being under it.
    for (QWidget *w = target; w && w != m_pages; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<QComboBox *>(w))
            underMouse = combo;
    }
    QScrollArea *area = m_pages->activeScrollArea();
    if (!m_wheelAllowed || !area)
        return underMouse != nullptr;
    QWidget *focus = QApplication::focusWidget();
    // A focused combo box inside the pages would take the wheel, so the focus moves to the scroll
    // area first.
    if (qobject_cast<QComboBox *>(focus) && m_pages->isAncestorOf(focus))
        area->setFocus();
    const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
    if (delta != 0) {
        QScrollBar *bar = area->verticalScrollBar();
        // A negative delta scrolls 20 pixels down and a positive one 20 up, whatever the size; for
        // example a delta of -120 adds 20.
        bar->setValue(bar->value() + (delta < 0 ? kWheelStep : -kWheelStep));
    }
    // The event is swallowed even with zero vertical delta, so horizontal wheel events never reach
    // the widgets in the pages.
    return true;
}

// ---- Feature windows.

void TMain::setFeatureWindow(FeatureWindow which, QWidget *window)
{
    const int i = int(which);
    m_featureWindows[i] = window;
    // The button stays disabled until a window is set, and passing null disables it again.
    m_featureButtons[i]->setEnabled(window != nullptr);
    if (window)
        window->installEventFilter(this); // closing it releases its button
}

void TMain::showFeatureWindow(FeatureWindow which)
{
    QWidget *window = m_featureWindows[int(which)];
    // Only opens a hidden window; a visible one is left as it is.
    if (window && !window->isVisible())
        toggleFeatureWindow(which);
}

void TMain::featureWindowClosed(FeatureWindow which)
{
    m_featureButtons[int(which)]->setChecked(false);
}

void TMain::toggleFeatureWindow(FeatureWindow which)
{
    const int i = int(which);
    QWidget *window = m_featureWindows[i];
    if (!window)
        return;
    // A visible window is closed, and its button is unchecked first.
    if (window->isVisible()) {
        m_featureButtons[i]->setChecked(false);
        window->close();
        return;
    }
    m_featureButtons[i]->setChecked(true);
    // The windows cascade: 90 pixels below the main window's top, plus 35 for each other visible
    // feature window, and 20 pixels right per index. For example, the third window with one other
    // window open goes to x+60, y+125.
    int top = y() + 90;
    for (int other = 0; other < 3; ++other) {
        if (other != i && m_featureWindows[other] && m_featureWindows[other]->isVisible())
            top += 35;
    }
    window->move(x() + 20 * (i + 1), top);
    // Outside administrator mode the feature windows stay on top of the main window.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, !m_adminMode);
    // The stay-on-top flag is set before show because setting window flags on a visible window
    // hides it.
    window->show();
}
