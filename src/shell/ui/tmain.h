#pragma once
// The main window of VLM: menus, tool bar, the settings pages, the status bar
// with the progress bar, the system timer and the operation gate. It owns the
// configuration and the program state (folders, administrator mode, the
// start action) and runs the settings file commands.
#include "settings/configuration.h"
#include "settings/settingsfiles.h"
#include "shell/commandline.h"
#include "shell/operationgate.h"
#include "shell/recentfiles.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>

class Desktop;
class DialogService;
class FileChooser;
class FindSettingWindow;
class MessageLog;
class MenuPages;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;
class StartPage;

struct TMainSetup
{
    QString WorkFolder;    // ends in "/"
    QString programFolder; // where the help file lies
    CommandLine commandLine;
    DialogService *dialogs = nullptr;
    MessageLog *messages = nullptr; // in front of dialogs; the window makes its own when none is given
    FileChooser *chooser = nullptr;
    Desktop *desktop = nullptr;
};

// The feature windows the tool bar shows and closes.
enum class FeatureWindow { Measurements, Events, Recorder };

class TMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMain(const TMainSetup &setup, QWidget *parent = nullptr);
    ~TMain() override;

    Configuration &config() { return m_config; }
    OperationGate &gate() { return m_gate; }
    MenuPages *pages() const { return m_pages; }
    MessageLog &messages() { return *m_messages; }
    // "Вид" → "Журнал сообщений".
    void showMessageLog();
    // "Вид" → "Найти настройку", and the row a find chose: its page shown,
    // the row scrolled into view, highlighted and its editor focused.
    void showFindWindow();
    void showRow(RowRef ref);
    // A file of the recent list ("Файл" → "Последние файлы", the start page).
    void openRecent(const QString &path);
    const RecentFiles &recentFiles() const { return m_recent; }
    StartPage *startPage() const { return m_start; }
    QString WorkFolder() const { return m_workFolder; }
    QString DataFolder() const { return m_dataFolder; }
    Desktop &desktop() { return m_desktop; }
    void setDataFolder(const QString &folder);
    bool AdminMode() const { return m_adminMode; }
    void setAdminMode(bool on);
    const QList<StartRequest> &startQueue() const { return m_startQueue; }
    QTimer &TimerSys() { return m_timerSys; }
    bool wheelAllowed() const { return m_wheelAllowed; }

    // The link status text of the "USB" item.
    void setLinkStatus(const QString &text);
    QString linkStatusText() const;
    // A feature window for its tool button (shown beside the main window).
    void setFeatureWindow(FeatureWindow which, QWidget *window);
    // As its tool button does, when it is not shown yet.
    void showFeatureWindow(FeatureWindow which);
    // The window closed itself: its button is released.
    void featureWindowClosed(FeatureWindow which);
    FileChooser &chooser() { return m_chooser; }

    // Nothing running or outstanding and no dialog open: the start action and
    // a handed-over file may run.
    bool isIdle() const;
    // True when the configuration from this settings file has unsaved changes.
    bool holdsUnsavedChanges(const QString &settingsFile) const;

    // The commands, as the menus and buttons run them.
    void OpenSettingsFile();
    bool LoadSettingsFile(const QString &path);
    void SaveSettings();
    void SaveSettingsAs();
    bool CloseConfiguration();
    void WriteSettingsText(bool map);
    void ConvertFiles(bool toContainer);
    void ReadDevice();
    void WriteDevice();
    // The text in the focused row editor becomes its value.
    void commitFocusedEditor();

public Q_SLOTS:
    // The command line of a later start.
    void receiveCommandLine(const QStringList &arguments);

Q_SIGNALS:
    void systemTick();                       // every TimerSys tick, for the feature windows
    void eventFileRequested(const QString &path);
    void recordViewRequested();              // "Файл" → "Открыть осциллограмму"
    void portSettingsRequested();
    void deviceInfoRequested();
    void closing();                          // the window closes: features save what they keep
    void adminModeChanged(bool on);          // "kwerd" from a later start switched it on

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    QAction *action(const char *name, const QString &text, void (TMain::*slot)(), const QKeySequence &keys = {});
    void buildManualsMenu();
    void checkOpenFolder();
    void timerSysTick();
    void runStartAction(const StartRequest &request);
    void runQueuedStart();
    void applyResult(const FlowResult &result);
    void rememberFile(const FlowResult &result);
    void fillRecentMenu();
    bool runCommand(const std::function<void()> &body);
    SettingsFolders folders() const;
    void updateControls(bool controls, bool settings);
    void updateTitle();
    void updateCurTabName();
    bool wheelOverPages(QObject *watched, QEvent *event);
    void toggleFeatureWindow(FeatureWindow which);

    MessageLog *m_messages;
    DialogService &m_dialogs;
    FileChooser &m_chooser;
    Desktop &m_desktop;
    Configuration m_config;
    OperationGate m_gate;
    SettingsFiles m_files;
    RecentFiles m_recent;

    QString m_configFile; // the file the configuration was last loaded from or saved to
    QString m_goneFolder; // its folder, already reported gone
    QString m_workFolder;
    QString m_programFolder;
    QString m_dataFolder;
    bool m_adminMode = false;
    QList<StartRequest> m_startQueue;
    bool m_inCommand = false; // a file command is asking the user
    bool m_wheelAllowed = true;
    QString m_linkStatus;
    QTimer m_timerSys;

    MenuPages *m_pages = nullptr;
    StartPage *m_start = nullptr;
    QMenu *m_recentMenu = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_deviceMenu = nullptr;
    QMenu *m_manualsMenu = nullptr;
    QAction *m_setup = nullptr;
    QAction *m_about = nullptr;
    QAction *m_toContainer = nullptr;
    QAction *m_toXml = nullptr;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_featureButtons[3] = {};
    QPointer<QWidget> m_featureWindows[3];
    QPointer<FindSettingWindow> m_findWindow;
    QLabel *m_curTabName = nullptr;
    QLabel *m_linkLabel = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_clock = nullptr;
};
