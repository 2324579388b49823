/*
 * Main window of the project editor: a tree view over the editor's ProjectTree, menus whose
 * commands pass the selected node to ProjectEditor, and a status bar showing the node's path.
 * Every command is a QAction registered through addCommand and found again by its menu text.
 * updateActions enables and shows them for the current node's kind, and runs on selection and
 * model changes and before each menu opens. In-place renaming is driven by ProjectEditor signals,
 * with m_editing tracking whether an editor is open. The view's event filter sets the hand cursor
 * over devices, opens the context menu and handles Delete.
 */
#include "projects/ui/projectwindow.h"

#include "projects/projecteditor.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/messagelog.h"
#include "common/programdata.h"
#include "common/ui/fonts.h"
#include "common/ui/helpwindow.h"
#include "common/ui/messagelogwindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>

namespace {

// Devices bold, underlined and blue (aqua when selected); the rest bold and
// black (white when selected); a picture by kind.
class NodeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every node is bold; the kind only decides underline, colours and icon.
        const int kind = index.data(ProjectTree::KindRole).toInt();
        const bool device = kind == KindDevice;
        option->font.setBold(true);
        option->font.setUnderline(device);
        const QColor normal = device ? QColor(Qt::blue) : QColor(Qt::black);
        const QColor chosen = device ? QColor(Qt::cyan) : QColor(Qt::white);
        option->palette.setColor(QPalette::Text, normal);
        option->palette.setColor(QPalette::HighlightedText, chosen);
        option->features |= QStyleOptionViewItem::HasDecoration;
        // A node flagged by MismatchRole shows the warning icon instead of its kind's icon.
        option->icon = index.data(ProjectTree::MismatchRole).toBool()
                           ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)
                           : iconOf(kind);
        option->decorationSize = QSize(16, 16);
    }

private:
    static QIcon iconOf(int kind)
    {
        QStyle *style = QApplication::style();
        switch (kind) {
        case KindRoot: return style->standardIcon(QStyle::SP_DirHomeIcon);
        case KindObject: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case KindSubstation: return style->standardIcon(QStyle::SP_DirIcon);
        case KindConnection: return style->standardIcon(QStyle::SP_FileLinkIcon);
        // Devices and any kind not listed get the computer icon.
        default: return style->standardIcon(QStyle::SP_ComputerIcon);
        }
    }
};

} // namespace

ProjectWindow::ProjectWindow(ProjectEditor &editor, DialogService &dialogs, Desktop &desktop, QWidget *parent)
    : QMainWindow(parent), m_editor(editor), m_dialogs(dialogs), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Редактор проектов"));
    setObjectName(QStringLiteral("Prodex"));
    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("TreeView"));
    m_view->setModel(editor.tree());
    m_view->setHeaderHidden(true);
    m_view->setIndentation(35);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate is parented to the view, so the view deletes it.
    m_view->setItemDelegate(new NodeDelegate(m_view));
    m_view->setMouseTracking(true);
    m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_view->setFont(fonts::pixels(fonts::Family::ArialNarrow, 13, true));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    m_view->setPalette(palette);
    // The viewport gets mouse and context-menu events and the view itself gets key presses, so
    // both are filtered.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    setCentralWidget(m_view);

    // The selected node's path, as wide as the bar allows (the full path in its tool tip).
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("NodePath"));
    m_status->setMinimumWidth(300);
    // An Ignored horizontal policy lets the label shrink below its text's width, which keeps a
    // long path from widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_status, 1);

    buildMenus();
    resize(600, 400);
    setMinimumSize(400, 150);
    // Centres the 600×400 window on the primary screen's free area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ProjectTree *tree = editor.tree();
    // Fires when the in-place editor closes, whether the edit was accepted or not, and returns the
    // tree to its non-editable state.
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, tree] {
        m_editing = false;
        tree->setEditable(false);
    });
    connect(&editor, &ProjectEditor::editRequested, this, [this](const QModelIndex &index) {
        m_view->setCurrentIndex(index);
        m_view->edit(index);
        // m_editing is set only if the node really opened an editor, i.e. the model reports it
        // editable.
        m_editing = m_view->model()->flags(index).testFlag(Qt::ItemIsEditable);
    });
    connect(&editor, &ProjectEditor::editAgainRequested, this, [this, tree](const QModelIndex &index) {
        // A persistent index follows the node through model changes during the 100 ms delay; if
        // the node is gone by then, nothing happens.
        const QPersistentModelIndex node(index);
        QTimer::singleShot(100, this, [this, tree, node] {
            if (!node.isValid())
                return;
            tree->setEditable(true);
            m_view->setCurrentIndex(node);
            // Re-enters the editRequested path above, now with the tree made editable.
            Q_EMIT m_editor.editRequested(node);
        });
    });
    connect(&editor, &ProjectEditor::expandRequested, m_view, &QTreeView::expand);
    connect(&editor, &ProjectEditor::expandAllRequested, m_view, &QTreeView::expandAll);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ProjectWindow::updateActions);
    // A rename or a refresh changes the names the status bar shows.
    connect(tree, &QAbstractItemModel::dataChanged, this, &ProjectWindow::updateActions);
    connect(tree, &QAbstractItemModel::modelReset, this, &ProjectWindow::updateActions);
    connect(tree, &QAbstractItemModel::layoutChanged, this, &ProjectWindow::updateActions);
    connect(m_view, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // Starts the configurator only for a device clicked while the hand cursor is shown, as set
        // by the MouseMove filter.
        if (m_editor.tree()->kind(index) == KindDevice && m_view->viewport()->cursor().shape() == Qt::PointingHandCursor)
            m_editor.StartConfigurator(index);
    });
    // Selects the root and expands the whole tree on start, then syncs the menus and status bar
    // once.
    m_view->setCurrentIndex(tree->rootIndex());
    m_view->expandAll();
    updateActions();
}

void ProjectWindow::setMessageLog(MessageLog &log)
{
    connect(&log, &MessageLog::added, this,
            [this](const LoggedMessage &message) { statusBar()->showMessage(message.oneLine(), 30000); });
    // This entry is added after buildMenus has copied the View menu into the context menu, so it
    // appears only in the menu bar.
    QAction *show = m_viewMenu->addAction(QStringLiteral("Журнал сообщений"));
    show->setObjectName(QStringLiteral("MessageLogM"));
    connect(show, &QAction::triggered, this, [this, &log] { MessageLogWindow::showFor(log, this); });
}

QAction *ProjectWindow::addCommand(QMenu *menu, const QString &text, void (ProjectWindow::*slot)())
{
    QAction *a = menu->addAction(text);
    connect(a, &QAction::triggered, this, slot);
    // Registering in m_actions is what lets action() find the command by its text.
    m_actions.append(a);
    return a;
}

void ProjectWindow::buildMenus()
{
    QMenu *insert = menuBar()->addMenu(QStringLiteral("Вставить"));
    addCommand(insert, QStringLiteral("Объект"), &ProjectWindow::insertObject);
    addCommand(insert, QStringLiteral("Подстанция"), &ProjectWindow::insertSubstation);
    addCommand(insert, QStringLiteral("Присоединение"), &ProjectWindow::insertConnection);
    addCommand(insert, QStringLiteral("Устройство"), &ProjectWindow::insertDevice);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("Редактировать"));
    addCommand(edit, QStringLiteral("Переименовать"), &ProjectWindow::rename)->setShortcut(Qt::Key_F2);
    addCommand(edit, QStringLiteral("Изменить сер. номер"), &ProjectWindow::changeNumber);
    addCommand(edit, QStringLiteral("Изменить код заказа"), &ProjectWindow::changeOrderCode);
    addCommand(edit, QStringLiteral("Исправить Path.ini"), &ProjectWindow::rewritePathIni);
    addCommand(edit, QStringLiteral("Открыть папку"), &ProjectWindow::openFolder);
    addCommand(edit, QStringLiteral("Удалить"), &ProjectWindow::deleteNode)->setShortcut(QKeySequence::Delete);
    QMenu *view = m_viewMenu = menuBar()->addMenu(QStringLiteral("Вид"));
    addCommand(view, QStringLiteral("Обновить окно"), &ProjectWindow::refresh)->setShortcut(QKeySequence::Refresh);
    addCommand(view, QStringLiteral("Показать все"), &ProjectWindow::expandAll);
    addCommand(view, QStringLiteral("Свернуть все"), &ProjectWindow::collapseAll);
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    addCommand(helpMenu, QStringLiteral("Справка"), &ProjectWindow::help)->setShortcut(QKeySequence::HelpContents);
    addCommand(helpMenu, QStringLiteral("О программе"), &ProjectWindow::about);
    // Refreshing before any menu opens keeps enabled and visible states current even if no signal
    // fired.
    for (QMenu *m : {insert, edit, view, helpMenu})
        connect(m, &QMenu::aboutToShow, this, &ProjectWindow::updateActions);

    m_context = new QMenu(this);
    // The context menu reuses the same QAction objects, so updateActions governs both menus; the
    // Help commands are left out.
    m_context->addActions(insert->actions());
    m_context->addSeparator();
    m_context->addActions(edit->actions());
    m_context->addSeparator();
    m_context->addActions(view->actions());
}

QAction *ProjectWindow::action(const QString &text) const
{
    for (QAction *a : m_actions) {
        // Matches the exact menu text. Every text used in updateActions must equal one passed to
        // addCommand in buildMenus, or this returns null.
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QModelIndex ProjectWindow::selected() const
{
    const QModelIndex current = m_view->currentIndex();
    // With no current node, commands act on the root.
    return current.isValid() ? current : m_editor.tree()->rootIndex();
}

void ProjectWindow::updateActions()
{
    const int kind = m_editor.tree()->kind(selected());
    action(QStringLiteral("Объект"))->setEnabled(kind == KindRoot);
    // The insert commands depend on kinds being ordered numerically. A child of a kind can be
    // inserted from KindRoot up to, but not including, that kind, so Object can be inserted only
    // under the root.
    action(QStringLiteral("Подстанция"))->setEnabled(kind >= KindRoot && kind < KindSubstation);
    action(QStringLiteral("Присоединение"))->setEnabled(kind >= KindRoot && kind < KindConnection);
    action(QStringLiteral("Устройство"))->setEnabled(kind >= KindRoot && kind < KindDevice);
    action(QStringLiteral("Переименовать"))->setEnabled(kind != KindRoot);
    // Devices are renamed through their number and order code commands instead, which are shown
    // only for devices.
    action(QStringLiteral("Переименовать"))->setVisible(kind != KindDevice);
    action(QStringLiteral("Изменить сер. номер"))->setVisible(kind == KindDevice);
    action(QStringLiteral("Изменить код заказа"))->setVisible(kind == KindDevice);
    QAction *rewrite = action(QStringLiteral("Исправить Path.ini"));
    rewrite->setVisible(kind == KindDevice);
    // Path.ini repair is offered only when the tree has a note for the node.
    rewrite->setEnabled(!m_editor.tree()->pathIniNote(selected()).isEmpty());
    const QString path = m_editor.tree()->NodePath(selected());
    // The tool tip keeps the full path readable when the label is cut off.
    m_status->setText(path);
    m_status->setToolTip(path);
}

bool ProjectWindow::overDevice(const QPoint &pos) const
{
    return m_editor.tree()->kind(m_view->indexAt(pos)) == KindDevice;
}

bool ProjectWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto *e = static_cast<QMouseEvent *>(event);
            // The hand cursor marks devices as clickable; the clicked handler in the constructor
            // checks for this cursor.
            m_view->viewport()->setCursor(overDevice(e->position().toPoint()) ? Qt::PointingHandCursor
                                                                               : Qt::ArrowCursor);
            break;
        }
        case QEvent::MouseButtonPress:
            // A click anywhere ends the editable state.
            if (!m_editing)
                m_editor.tree()->setEditable(false);
            break;
        case QEvent::ContextMenu: {
            const auto *e = static_cast<QContextMenuEvent *>(event);
            const QModelIndex under = m_view->indexAt(e->pos());
            // Right-clicking a node selects it first so the commands act on it; on empty space the
            // current node stays.
            if (under.isValid())
                m_view->setCurrentIndex(under);
            updateActions();
            m_context->popup(e->globalPos());
            // Consumed so the view's own context-menu handling doesn't run.
            return true;
        }
        default: break;
        }
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete &&
            !m_editing) {
            deleteNode();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ProjectWindow::bringToFront()
{
    // A minimised window is restored first, since raising it alone would not show it.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void ProjectWindow::insertObject() { m_editor.InsertNode(selected(), KindObject); }
void ProjectWindow::insertSubstation() { m_editor.InsertNode(selected(), KindSubstation); }
void ProjectWindow::insertConnection() { m_editor.InsertNode(selected(), KindConnection); }
void ProjectWindow::insertDevice() { m_editor.InsertDevice(selected()); }
void ProjectWindow::rename() { m_editor.startRename(selected()); }
void ProjectWindow::changeNumber() { m_editor.ChangeDeviceNumber(selected(), false); }
void ProjectWindow::changeOrderCode() { m_editor.ChangeDeviceNumber(selected(), true); }
void ProjectWindow::openFolder() { m_editor.OpenFolder(selected()); }

void ProjectWindow::rewritePathIni()
{
    m_editor.RewritePathIni(selected());
    // The node's Path.ini note may have changed, so the command states are recomputed.
    updateActions();
}

void ProjectWindow::deleteNode()
{
    m_editor.DeleteNode(selected());
    // After deletion the current node differs, so the menus and status path are refreshed.
    updateActions();
}

void ProjectWindow::refresh()
{
    m_editor.RefreshTree();
    // Selection goes back to the root after the tree is rebuilt.
    m_view->setCurrentIndex(m_editor.tree()->rootIndex());
}

void ProjectWindow::expandAll() { m_view->expandAll(); }

void ProjectWindow::collapseAll()
{
    m_view->collapseAll();
    // Re-expanding the root keeps the top level visible after collapsing.
    m_view->expand(m_editor.tree()->rootIndex());
}

void ProjectWindow::help()
{
    // Looks for the compiled help beside the executable, with the user guide as the other choice;
    // the failure message names only the guide's path.
    const QString help = QCoreApplication::applicationDirPath() + QStringLiteral("/Prodex_help.chm");
    const QString guide = userGuidePath(QStringLiteral("guide-prodex.md"));
    if (!openHelp(m_desktop, help, guide))
        m_dialogs.message(QStringLiteral("Справка"),
                          QStringLiteral("Не удалось открыть файл справки:\n") + QDir::toNativeSeparators(guide),
                          IconWarning);
}

void ProjectWindow::about()
{
    m_dialogs.message(QStringLiteral("О программе"),
                      QStringLiteral("Prodex\nРедактор проектов\nВерсия ") + QStringLiteral(VLM_VERSION) +
                          QStringLiteral("\n") + QStringLiteral(__DATE__).right(4),
                      IconInformation);
}
