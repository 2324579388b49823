/*
 * Connects the session's event recorder to its TLog window and to the main window's gate. The
 * recorder gets the work folder and admin mode; the window gets callbacks into the gate, main
 * window and session; the gate gets the four event operations and the event poll. EventWindows
 * owns the file commands and deletes the window itself.
 */
#include "shell/ui/eventwindows.h"

#include "events/eventfilecommands.h"
#include "events/ui/tlog.h"
#include "link/connection.h"
#include "shell/devicesession.h"
#include "shell/ui/tmain.h"

EventWindows::EventWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent)
    : QObject(parent), m_files(std::make_unique<EventFileCommands>(session.events.list(), dialogs, main.chooser()))
{
    EventRecorder &recorder = session.events;
    recorder.WorkFolder = main.WorkFolder();
    recorder.AdminMode = main.AdminMode();
    // The recorder's admin mode follows every later change on the main window, not only the value
    // copied above.
    connect(&main, &TMain::adminModeChanged, this, [&recorder](bool on) { recorder.AdminMode = on; });
    m_window = new TLog(recorder.list(), recorder, *m_files, dialogs, &main);
    // The recorder saves events through the window, which owns the file dialog.
    recorder.saveEvents = [this] { return m_window->SaveEventFile(); };

    OperationGate &gate = main.gate();
    TLog &w = *m_window;
    w.startOperation = [&gate](int code) { gate.StartOperation(code); };
    w.folders = [&main] { return SettingsFolders{main.DataFolder(), main.AdminMode()}; };
    w.setDataFolder = [&main](const QString &folder) { main.setDataFolder(folder); };
    w.place = [&session] { return session.info.place(); };
    w.showStatus = [&gate](const QString &text) { gate.ShowStatus(text, 10); };
    w.autoReadSwitched = [&gate](bool on) { gate.setAutoRead(AutoReadKind::Events, on); };
    w.cancelled = [&gate] { gate.abortAll(); };
    w.modbusMode = [&session] { return session.link.connection().ModbusMode(); };

    gate.setOperation(OpEventsAll, [&recorder] { recorder.ReadAllEvents(); });
    gate.setOperation(OpEventsNew, [&recorder] { recorder.ReadNewEvents(); });
    gate.setOperation(OpEventsDeleteAll, [&recorder] { recorder.DeleteAllEvents(); });
    // The day to delete is the window's selected date when the operation runs, not when it was
    // requested.
    gate.setOperation(OpEventsDeleteDay, [this, &recorder] { recorder.DeleteDay(m_window->selectedDate()); });
    gate.setPoll(AutoReadKind::Events, [&recorder] { recorder.ReadNewEvents(); });
    connect(&gate, &OperationGate::controlsEnabledChanged, m_window,
            [this](bool, bool settings) { m_window->EnableEventControls(settings); });

    main.setFeatureWindow(FeatureWindow::Events, m_window);
    connect(m_window, &TLog::closed, &main, [&main] { main.featureWindowClosed(FeatureWindow::Events); });
    // An event file requested from the main window first brings up the events window, then opens
    // the file in it.
    connect(&main, &TMain::eventFileRequested, m_window, [this, &main](const QString &path) {
        main.showFeatureWindow(FeatureWindow::Events);
        m_window->OpenEventFile(path);
    });
}

// The window goes before the session whose list it shows.
EventWindows::~EventWindows()
{
    // TLog's parent is the main window, so without this delete it would outlive the session whose
    // list it shows.
    delete m_window;
}
