/*
 * Builds the event window: a heading strip over a QTreeView on the EventList model, menus, a tool
 * bar with an auto-read toggle and a lamp, and a status bar with text and progress. Menu items for
 * device work only pass an operation code to the startOperation callback. EventRecorder signals
 * drive the lamp, the progress, the caption and the newest-day selection. Actions fall into two
 * groups: m_alwaysOn follows m_controlsOn, and m_withList also needs a non-empty list;
 * applyEnabling reapplies both on every model reset, insertion or removal. File commands go to
 * EventFileCommands, and each optional callback is checked before it is called.
 */
#include "events/ui/tlog.h"

#include "common/dialogservice.h"
#include "common/ui/fonts.h"
#include "common/ui/helpwindow.h"
#include "events/eventfilecommands.h"
#include "events/eventlist.h"
#include "events/device/eventrecorder.h"
#include "shell/operationgate.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The bare title. placeKnown appends a suffix to it, and a loaded or saved file replaces it with
// the device name and path.
const QString kCaption = QStringLiteral("РЕГИСТРАТОР СОБЫТИЙ");

// placeHeadings measures with this same font, so the tree's font and the heading positions must
// change together.
QFont lineFont()
{
    return fonts::pixels(fonts::Family::Mono, 13);
}

// The heading labels and the columns of the event line they stand over.
struct Heading
{
    const char *text;
    // The column in characters of the event line built by EventLine.
    int column;
};
// These columns match EventLine: the time at 0, the name at 17, then 32, 64 and 77 for the padded
// parts.
const Heading kHeadings[] = {{"Дата и Время", 0},
                             {"Событие", 17},
                             {"Дополнительные параметры", 32},
                             {"Состояние", 64},
                             {"Приоритет", 77}};

} // namespace

TLog::TLog(EventList &list, EventRecorder &recorder, EventFileCommands &files, DialogService &dialogs,
           QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_list(list), m_recorder(recorder), m_files(files), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TLog"));
    setHelpPage(this, QStringLiteral("guide-events.md"));
    setWindowTitle(kCaption);
    setMinimumSize(570, 200);
    resize(760, 420);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The heading widget must exist before it is added to the layout.
    createHeading();
    layout->addWidget(m_heading);
    m_tree = new QTreeView(central);
    m_tree->setObjectName(QStringLiteral("EventTree"));
    m_tree->setModel(&m_list);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFont(lineFont());
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    layout->addWidget(m_tree);
    setCentralWidget(central);
    // The menus and the tool bar are built before the connections and ResetEventWindow, because
    // applyEnabling touches m_autoButton and m_autoItem.
    createMenus();
    createToolBar();
    createStatusBar();

    connect(&m_recorder, &EventRecorder::readIndicator, this, &TLog::setLamp);
    connect(&m_recorder, &EventRecorder::progressChanged, this, &TLog::showProgress);
    connect(&m_recorder, &EventRecorder::readFinished, this, &TLog::showNewestDay);
    connect(&m_recorder, &EventRecorder::placeKnown, this, &TLog::updateCaption);
    // Goes through ToggleAutoRead, so the button, the menu check and autoReadSwitched all follow
    // the stop.
    connect(&m_recorder, &EventRecorder::autoReadStopped, this, [this] {
        m_recorder.AutoRead = true; // ToggleAutoRead flips it back off with the buttons
        ToggleAutoRead();
    });
    // Enabling depends on whether the list is empty, so every structural change of the model
    // recomputes it.
    connect(&m_list, &QAbstractItemModel::modelReset, this, &TLog::applyEnabling);
    connect(&m_list, &QAbstractItemModel::rowsInserted, this, &TLog::applyEnabling);
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, &TLog::applyEnabling);
    // An emptied list drops any suffix from the caption.
    connect(&m_list, &QAbstractItemModel::modelReset, this, [this] {
        if (m_list.isEmpty())
            updateCaption();
    });
    // Starts with an empty list, enabled controls, an empty progress bar and the lamp off.
    ResetEventWindow();
}

// The action belongs to the window, and run is copied into the slot.
QAction *TLog::action(const QString &text, const std::function<void()> &run)
{
    auto *a = new QAction(text, this);
    connect(a, &QAction::triggered, this, [run] { run(); });
    return a;
}

QAction *TLog::add(QMenu *menu, const QString &text, const std::function<void()> &run)
{
    QAction *a = action(text, run);
    menu->addAction(a);
    return a;
}

void TLog::createMenus()
{
    // Makes a slot for an operation code; it does nothing while startOperation is unset.
    const auto operation = [this](int code) {
        return [this, code] {
            if (startOperation)
                startOperation(code);
        };
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    m_fileMenu = file->menuAction();
    add(file, QStringLiteral("Открыть"), [this] { OpenEventFile(); });
    QAction *saveAs = add(file, QStringLiteral("Сохранить как..."), [this] { SaveEventFile(); });
    m_refresh = add(file, QStringLiteral("Обновить конфигурацию"), [this] {
        if (m_controlsOn)
            m_recorder.RefreshDescription();
    });
    // Checked each time the menu opens, since Modbus mode can change. This action is in neither
    // enabling group, and it also checks m_controlsOn itself.
    connect(file, &QMenu::aboutToShow, this, [this] { m_refresh->setEnabled(!(modbusMode && modbusMode())); });
    add(file, QStringLiteral("Закрыть окно"), [this] { close(); });

    QMenu *device = menuBar()->addMenu(QStringLiteral("Устройство"));
    QAction *all = add(device, QStringLiteral("Считать все"), operation(OpEventsAll));
    QAction *fresh = add(device, QStringLiteral("Считать новые"), operation(OpEventsNew));
    m_autoItem = add(device, QStringLiteral("Авто Обновление"), [this] { ToggleAutoRead(); });
    m_autoItem->setCheckable(true);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("Редактирование"));
    m_editMenu = edit->menuAction();
    QAction *deleteAll = add(edit, QStringLiteral("Удалить все"), operation(OpEventsDeleteAll));
    QAction *deleteDay = add(edit, QStringLiteral("Удалить текущий день"), operation(OpEventsDeleteDay));

    QMenu *view = menuBar()->addMenu(QStringLiteral("Вид"));
    QAction *expand = add(view, QStringLiteral("Показать все"), [this] { m_tree->expandAll(); });
    QAction *collapse = add(view, QStringLiteral("Скрыть все"), [this] { m_tree->collapseAll(); });
    view->addAction(QStringLiteral("-----------------"))->setEnabled(false);
    QAction *clear = add(view, QStringLiteral("Очистить окно"), [this] { ResetEventWindow(); });
    // Changing a window flag hides a visible window, so it is shown again.
    m_onTop = add(view, QStringLiteral("Всегда сверху"), [this] {
        const bool visible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, m_onTop->isChecked());
        if (visible)
            show();
    });
    m_onTop->setCheckable(true);

    auto *context = new QMenu(this);
    context->addAction(expand);
    context->addAction(collapse);
    context->addAction(QStringLiteral("------------------"))->setEnabled(false);
    context->addAction(deleteDay);
    context->addAction(deleteAll);
    // Right-clicking a row makes it current, so deleting the day acts on that row; selectedDate
    // reads the current index.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, context](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        if (index.isValid())
            m_tree->setCurrentIndex(index);
        context->popup(m_tree->viewport()->mapToGlobal(at));
    });

    // Both groups are completed in createToolBar.
    m_alwaysOn = {m_fileMenu, all, fresh};
    m_withList = {saveAs, clear, m_editMenu, deleteAll, deleteDay};
}

void TLog::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Tools"));
    bar->setMovable(false);
    const auto button = [this, bar](const QString &hint, QStyle::StandardPixmap icon, const std::function<void()> &run) {
        QAction *a = action(hint, run);
        a->setIcon(style()->standardIcon(icon));
        bar->addAction(a);
        return a;
    };
    QAction *open = button(QStringLiteral("Открыть файл событий"), QStyle::SP_DialogOpenButton, [this] { OpenEventFile(); });
    bar->addSeparator();
    QAction *save = button(QStringLiteral("Сохранить события в файл"), QStyle::SP_DialogSaveButton, [this] { SaveEventFile(); });
    bar->addSeparator();
    // Starts the same operation as the menu item for reading new events.
    QAction *read = button(QStringLiteral("Считать новые события"), QStyle::SP_BrowserReload, [this] {
        if (startOperation)
            startOperation(OpEventsNew);
    });
    bar->addSeparator();
    // The auto-read button belongs to neither group; applyEnabling sets it separately.
    m_autoButton = new QToolButton(bar);
    m_autoButton->setObjectName(QStringLiteral("AutoRead"));
    m_autoButton->setToolTip(QStringLiteral("Авто считывание"));
    m_autoButton->setCheckable(true);
    m_autoButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(m_autoButton, &QToolButton::clicked, this, [this] { ToggleAutoRead(); });
    bar->addWidget(m_autoButton);
    bar->addSeparator();
    m_lamp = new QLabel(bar);
    m_lamp->setObjectName(QStringLiteral("ReadLamp"));
    m_lamp->setFixedSize(14, 14);
    bar->addWidget(m_lamp);
    // Opening and reading need only enabled controls, while saving also needs events.
    m_alwaysOn += {open, read};
    m_withList += save;
}

void TLog::createHeading()
{
    // Fixed height, with no layout: placeHeadings positions the labels by hand.
    m_heading = new QWidget(this);
    m_heading->setFixedHeight(22);
    QFont bold = font();
    bold.setBold(true);
    for (const Heading &h : kHeadings) {
        auto *label = new QLabel(QString::fromUtf8(h.text), m_heading);
        label->setFont(bold);
        m_headings.append(label);
    }
}

// Over the columns of the event lines, which stand one indentation deeper
// than the day lines.
void TLog::placeHeadings()
{
    const QFontMetrics metrics(lineFont());
    // For example, the label for column 17 is placed at this left offset plus the width of 17
    // spaces in the line font.
    const int left = m_tree->frameWidth() + 2 * m_tree->indentation() + 4;
    for (int i = 0; i < m_headings.size(); ++i) {
        m_headings[i]->adjustSize();
        m_headings[i]->move(left + metrics.horizontalAdvance(QString(kHeadings[i].column, QLatin1Char(' '))), 3);
    }
}

void TLog::createStatusBar()
{
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("EventStatus"));
    m_status->setFixedWidth(160);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("EventProgress"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(16);
    statusBar()->addWidget(m_status);
    statusBar()->addWidget(m_progress, 1);
}

void TLog::showEvent(QShowEvent *event)
{
    // Restores a minimized window, and places the headings once the tree's frame and indentation
    // are settled.
    QMainWindow::showEvent(event);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    placeHeadings();
}

QDate TLog::selectedDate() const
{
    return m_list.dateAt(m_tree->currentIndex());
}

QString TLog::statusText() const
{
    return m_status->text();
}

int TLog::progressValue() const
{
    return m_progress->value();
}

bool TLog::autoRead() const
{
    return m_recorder.AutoRead;
}

void TLog::EnableEventControls(bool on)
{
    // Enabling is ignored while AutoRead is on, so controls turned off during automatic reading
    // stay off; turning them off always takes effect.
    if (on && m_recorder.AutoRead)
        return;
    m_controlsOn = on;
    applyEnabling();
}

void TLog::applyEnabling()
{
    for (QAction *a : std::as_const(m_alwaysOn))
        a->setEnabled(m_controlsOn);
    // The list-dependent actions and the Delete key need both enabled controls and at least one
    // event.
    const bool withList = m_controlsOn && !m_list.isEmpty();
    for (QAction *a : std::as_const(m_withList))
        a->setEnabled(withList);
    m_deleteKey = withList;
    // A running auto read keeps its button and menu item usable, so it can always be stopped.
    m_autoButton->setEnabled(m_controlsOn || m_recorder.AutoRead);
    m_autoItem->setEnabled(m_controlsOn || m_recorder.AutoRead);
}

void TLog::ResetEventWindow()
{
    m_list.ClearEventList();
    updateCaption();
    EnableEventControls(true);
    showProgress(0, 0, QString());
    setLamp(false);
}

void TLog::ToggleAutoRead()
{
    // Flips the flag and then mirrors it on the button icon, the menu check and the
    // autoReadSwitched callback.
    m_recorder.AutoRead = !m_recorder.AutoRead;
    const bool on = m_recorder.AutoRead;
    m_autoButton->setChecked(on);
    m_autoButton->setIcon(style()->standardIcon(on ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_autoItem->setChecked(on);
    if (autoReadSwitched)
        autoReadSwitched(on);
    applyEnabling();
}

void TLog::setLamp(bool on)
{
    m_lamp->setStyleSheet(on ? QStringLiteral("background:#20d020; border:1px solid #106010; border-radius:7px;")
                             : QStringLiteral("background:#601010; border:1px solid #300808; border-radius:7px;"));
    // The lamp's state is also kept in the lit property.
    m_lamp->setProperty("lit", on);
}

void TLog::showProgress(int position, int maximum, const QString &text)
{
    // Both values are clamped to a maximum of at least 1: showProgress(0, 0) gives an empty bar,
    // and showProgress(5, 3) shows 3 of 3.
    m_progress->setMaximum(qMax(1, maximum));
    m_progress->setValue(qMin(position, qMax(1, maximum)));
    m_status->setText(text);
}

void TLog::showNewestDay()
{
    // Row 0 is the newest day, which is opened and made current after a read.
    const QModelIndex top = m_list.index(0, 0);
    m_tree->expand(top);
    m_tree->setCurrentIndex(top);
}

void TLog::updateCaption(const QString &suffix)
{
    setWindowTitle(kCaption + suffix);
}

void TLog::OpenEventFile(const QString &path)
{
    // Controls are off while the dialog and the read run, and are re-enabled afterwards whatever
    // the outcome.
    EnableEventControls(false);
    const FlowResult result = m_files.OpenEventFile(folders ? folders() : SettingsFolders{}, path);
    if (result.done) {
        // The caption changes only on success, to the device name and the file's path.
        setWindowTitle(m_list.deviceName() + QStringLiteral(" - ") + result.path);
        if (showStatus)
            showStatus(QStringLiteral("Файл успешно загружен"));
    }
    EnableEventControls(true);
}

DialogResult TLog::SaveEventFile()
{
    // Missing callbacks give default folders and place.
    const FlowResult result = m_files.SaveEventFile(folders ? folders() : SettingsFolders{}, place ? place() : DevicePlace{});
    // A txt export does not become the window's file, so the caption stays.
    if (result.done && !result.path.endsWith(QLatin1String(".txt")))
        setWindowTitle(m_list.deviceName() + QStringLiteral(" - ") + result.path);
    if (!result.movedDataFolder.isEmpty() && setDataFolder)
        setDataFolder(result.movedDataFolder);
    // Anything but success, including a write error, reports Cancel.
    return result.done ? DialogResult::Yes : DialogResult::Cancel;
}

// The Delete key in the tree deletes the selected day, as the menu does.
bool TLog::eventFilter(QObject *watched, QEvent *event)
{
    // The Delete key is swallowed even when deleting is off, so the tree never handles it itself.
    if (watched == m_tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (m_deleteKey && startOperation)
            startOperation(OpEventsDeleteDay);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Closing drops a read or delete in flight and stops automatic reading.
void TLog::closeEvent(QCloseEvent *event)
{
    // A busy recorder is cancelled and the window emptied before the user is told, and cancelled
    // runs first.
    if (m_recorder.busy()) {
        m_recorder.cancel();
        ResetEventWindow();
        if (cancelled)
            cancelled();
        m_dialogs.message(QStringLiteral("Считывание событий"), QStringLiteral("Операция была прервана пользователем"),
                          IconWarning);
    }
    // Automatic reading never outlives the window.
    if (m_recorder.AutoRead)
        ToggleAutoRead();
    applyEnabling();
    event->accept();
    // Emitted after the close has been accepted.
    Q_EMIT closed();
}
