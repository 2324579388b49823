#pragma once
// "Редактор проектов": the project tree with its menus. Thin: every command goes
// to the ProjectEditor; the window shows the tree and keeps the menus current.
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QTreeView;
class ProjectEditor;
class DialogService;
class Desktop;
class MessageLog;

class ProjectWindow : public QMainWindow
{
    Q_OBJECT
public:
    ProjectWindow(ProjectEditor &editor, DialogService &dialogs, Desktop &desktop, QWidget *parent = nullptr);

    QTreeView *treeView() const { return m_view; }
    // A command by its menu text, e.g. "Переименовать".
    QAction *action(const QString &text) const;
    QMenu *contextMenu() const { return m_context; }
    void updateActions();
    // The running copy was started again: come to the front.
    void bringToFront();
    // Every message shown also stays in the status bar for a while and in
    // "Вид" → "Журнал сообщений" (the log stands in front of the dialogs).
    void setMessageLog(MessageLog &log);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    QAction *addCommand(QMenu *menu, const QString &text, void (ProjectWindow::*slot)());
    QModelIndex selected() const;
    bool overDevice(const QPoint &pos) const;

    void insertObject();
    void insertSubstation();
    void insertConnection();
    void insertDevice();
    void rename();
    void changeNumber();
    void changeOrderCode();
    void openFolder();
    void rewritePathIni();
    void deleteNode();
    void refresh();
    void expandAll();
    void collapseAll();
    void help();
    void about();

    ProjectEditor &m_editor;
    DialogService &m_dialogs;
    Desktop &m_desktop;
    QTreeView *m_view = nullptr;
    QMenu *m_context = nullptr;
    QLabel *m_status = nullptr;
    QMenu *m_viewMenu = nullptr;
    QList<QAction *> m_actions;
    bool m_editing = false; // an in-place edit is open
};
