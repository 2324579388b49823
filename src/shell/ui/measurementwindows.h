#pragma once
// VLM's measurement window over the device session's measurements, wired to
// the main window's gate (clock, switch control, latch resets and the
// measurement auto-read poll), Config.ini's display list, the memory map and
// the alarms' sounds.
#include <QObject>

class DeviceSession;
class DialogService;
class SoundPlayer;
class TMain;
class TMsr;

class MeasurementWindows : public QObject
{
    Q_OBJECT
public:
    MeasurementWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent);

    TMsr &window() { return *m_window; }
    // The alarms' sounds (none: silent).
    SoundPlayer *sound = nullptr;

private:
    void saveMap(DialogService &dialogs);

    TMain &m_main;
    DeviceSession &m_session;
    TMsr *m_window = nullptr;
};
