#include "shell/ui/eventwindows.h"

#include "events/eventfilecommands.h"
#include "events/eventlist.h"
#include "events/eventrecorder.h"
#include "events/ui/tlog.h"
#include "info/devicesession.h"
#include "link/connection.h"
#include "shell/ui/tmain.h"

EventWindows::EventWindows(TMain &main, DeviceSession &session, DialogService &dialogs)
    : QObject(&main), m_list(std::make_unique<EventList>()),
      m_recorder(std::make_unique<EventRecorder>(*m_list, session.link, session.identification, session.info)),
      m_files(std::make_unique<EventFileCommands>(*m_list, dialogs, main.chooser()))
{
    m_recorder->WorkFolder = main.WorkFolder();
    m_recorder->AdminMode = main.AdminMode();
    connect(&main, &TMain::adminModeChanged, this, [this](bool on) { m_recorder->AdminMode = on; });
    m_window = new TLog(*m_list, *m_recorder, *m_files, dialogs, &main);
    m_recorder->saveEvents = [this] { return m_window->SaveEventFile(); };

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

    gate.setOperation(OpEventsAll, [this] { m_recorder->ReadAllEvents(); });
    gate.setOperation(OpEventsNew, [this] { m_recorder->ReadNewEvents(); });
    gate.setOperation(OpEventsDeleteAll, [this] { m_recorder->DeleteAllEvents(); });
    gate.setOperation(OpEventsDeleteDay, [this] { m_recorder->DeleteDay(m_window->selectedDate()); });
    gate.setPoll(AutoReadKind::Events, [this] { m_recorder->ReadNewEvents(); });
    connect(&gate, &OperationGate::controlsEnabledChanged, m_window,
            [this](bool, bool settings) { m_window->EnableEventControls(settings); });

    main.setFeatureWindow(FeatureWindow::Events, m_window);
    connect(m_window, &TLog::closed, &main, [&main] { main.featureWindowClosed(FeatureWindow::Events); });
    connect(&main, &TMain::eventFileRequested, m_window, [this, &main](const QString &path) {
        main.showFeatureWindow(FeatureWindow::Events);
        m_window->OpenEventFile(path);
    });
}

// The window goes before the list it shows.
EventWindows::~EventWindows()
{
    delete m_window;
}
