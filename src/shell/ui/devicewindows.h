#pragma once
// VLM's side of the device: the serial port, Config.ini's connection
// settings, the device session (identification, information, settings
// transfer) and the windows that go with it (port settings, information,
// password), wired to the main window's menus and its operation gate.
#include "link/linkclock.h"
#include "link/serialport.h"

#include <QObject>
#include <memory>

class Connection;
class DeviceSession;
class DialogService;
class MeasurementWindows;
class RecorderWindows;
class SoundPlayer;
class TInfo;
class TMsr;
class TMain;
class TOsc;
class TSPort;

class DeviceWindows : public QObject
{
    Q_OBJECT
public:
    // port: the serial port to use (the real one unless a test gives its own).
    DeviceWindows(TMain &main, DialogService &dialogs, std::unique_ptr<SerialPort> port = nullptr,
                  std::unique_ptr<LinkClock> clock = nullptr);
    ~DeviceWindows() override;

    DeviceSession &session() { return *m_session; }
    Connection &connection() { return *m_connection; }
    TInfo &infoWindow() { return *m_info; }
    TMsr &measurementWindow();
    // The alarms' sounds (none: silent).
    void setSoundPlayer(SoundPlayer *sound);
    TOsc &recorderWindow();

private:
    void registerOperations();
    void showLinkStatus();
    void checkConfiguredPort(DialogService &dialogs);

    TMain &m_main;
    std::unique_ptr<SerialPort> m_port;
    std::unique_ptr<LinkClock> m_clock;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<DeviceSession> m_session;
    TSPort *m_portWindow = nullptr;
    TInfo *m_info = nullptr;
    MeasurementWindows *m_measurements = nullptr;
    RecorderWindows *m_recorder = nullptr;
};
