#pragma once
// VLM's event recorder: the event list, the recorder over the device session,
// the file commands and the event window, wired to the main window's gate
// (operations 7 to 10 and the event auto-read poll) and its tool button.
#include <QObject>
#include <memory>

class DeviceSession;
class DialogService;
class EventFileCommands;
class EventList;
class EventRecorder;
class TLog;
class TMain;

class EventWindows : public QObject
{
    Q_OBJECT
public:
    EventWindows(TMain &main, DeviceSession &session, DialogService &dialogs);
    ~EventWindows() override;

    TLog &window() { return *m_window; }
    EventList &list() { return *m_list; }
    EventRecorder &recorder() { return *m_recorder; }

private:
    std::unique_ptr<EventList> m_list;
    std::unique_ptr<EventRecorder> m_recorder;
    std::unique_ptr<EventFileCommands> m_files;
    TLog *m_window = nullptr;
};
