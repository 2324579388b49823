#pragma once
// Everything that talks to the device, wired together once: the link, the
// identification filling its retry seam, the information store with its
// hand-over to the settings transfer. The main window, vlmctl and the tests
// build the same session over their own port, dialogs and host.
#include "info/deviceinfo.h"
#include "link/identification.h"
#include "link/link.h"
#include "recorder/recorderdevice.h"
#include "settings/transfer.h"

class Configuration;
class Connection;
class DialogService;
class LinkClock;
class OperationHost;
class SerialPort;

class DeviceSession
{
public:
    DeviceSession(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs,
                  OperationHost &host, Configuration &config);

    // Operation 11: the information window's query, no feature waiting.
    void ShowDeviceInfo();

    Link link;
    Identification identification;
    DeviceInfo info;
    SettingsTransfer transfer;
    SignalRecorder recorder;

private:
    void startFeature(int feature);
    void wireRecorder();

    Configuration &m_config;
};
