#pragma once
// VLM's event recorder window over the device session's recorder, with the
// file commands, wired to the main window's gate (operations 7 to 10 and the
// event auto-read poll) and its tool button.
#include <QObject>
#include <memory>

class DeviceSession;
class DialogService;
class EventFileCommands;
class TLog;
class TMain;

class EventWindows : public QObject
{
    Q_OBJECT
public:
    // parent: whoever owns the session, so that the window goes first.
    EventWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent);
    ~EventWindows() override;

    TLog &window() { return *m_window; }

private:
    std::unique_ptr<EventFileCommands> m_files;
    TLog *m_window = nullptr;
};
