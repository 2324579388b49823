#pragma once
// The event window ("РЕГИСТРАТОР СОБЫТИЙ"): the event list as a tree of days
// (newest first, each with its count) and their events in fixed-width lines,
// the read lamp and progress, and the commands of the event recorder. It shows
// the model and forwards the user's commands; the work is done by the
// recorder and the file commands.
#include "common/dialogservice.h"
#include "settings/projectplaces.h"
#include "settings/settingsfiles.h"

#include <QDate>
#include <QMainWindow>
#include <functional>

class EventFileCommands;
class EventList;
class EventRecorder;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeView;

class TLog : public QMainWindow
{
    Q_OBJECT
public:
    TLog(EventList &list, EventRecorder &recorder, EventFileCommands &files, DialogService &dialogs,
         QWidget *parent = nullptr);

    // What the window asks of the program around it.
    std::function<void(int code)> startOperation;       // StartOperation
    std::function<SettingsFolders()> folders;           // DataFolder, AdminMode
    std::function<void(const QString &)> setDataFolder; // after a save inside "Проекты"
    std::function<DevicePlace()> place;                 // the connected device's place
    std::function<void(const QString &)> showStatus;    // the main window's status line
    std::function<void(bool on)> autoReadSwitched;      // the gate's event auto-read
    std::function<void()> cancelled;                    // closing dropped a running read
    std::function<bool()> modbusMode;

    // The date of the selected line's day (null: nothing selected).
    QDate selectedDate() const;
    void EnableEventControls(bool on);
    void ResetEventWindow();
    void ToggleAutoRead();
    bool autoRead() const;
    // Opens an event file (the open dialog when path is empty).
    void OpenEventFile(const QString &path = QString());
    // Yes when the list was saved (the answer a delete with unsaved events needs).
    DialogResult SaveEventFile();

    QTreeView *tree() const { return m_tree; }
    QString statusText() const;
    int progressValue() const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createToolBar();
    void createHeading();
    void createStatusBar();
    QAction *action(const QString &text, const std::function<void()> &run);
    QAction *add(QMenu *menu, const QString &text, const std::function<void()> &run);
    void showProgress(int position, int maximum, const QString &text);
    void showNewestDay();
    void updateCaption(const QString &suffix = QString());
    void setLamp(bool on);
    void placeHeadings();
    void applyEnabling();

    EventList &m_list;
    EventRecorder &m_recorder;
    EventFileCommands &m_files;
    DialogService &m_dialogs;
    QWidget *m_heading = nullptr;
    QList<QLabel *> m_headings;
    bool m_controlsOn = true;
    QTreeView *m_tree = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_lamp = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_autoButton = nullptr;
    QAction *m_autoItem = nullptr;
    QAction *m_onTop = nullptr;
    QAction *m_refresh = nullptr;
    QList<QAction *> m_alwaysOn;  // "Файл" and the read commands
    QList<QAction *> m_withList;  // enabled only with events in the list
    QAction *m_fileMenu = nullptr;
    QAction *m_editMenu = nullptr;
    bool m_deleteKey = false;
};
