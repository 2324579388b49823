#pragma once
// Everything that talks to the device, wired together once: the link, the
// identification filling its retry seam, the device information with the
// device entry, and each device feature registered with that entry. The main
// window, vlmctl and the tests build the same session over their own port,
// dialogs and host.
//
// A new device feature is one member here and one line in the constructor
// that hands it the entry (see ARCHITECTURE.md, "Adding a device feature").
#include "compare/device/asfound.h"
#include "compare/device/devicesettingsread.h"
#include "events/device/eventrecorder.h"
#include "info/deviceinfo.h"
#include "link/identification.h"
#include "link/link.h"
#include "measurements/device/measurementdevice.h"
#include "recorder/device/signalrecorder.h"
#include "settings/device/settingstransfer.h"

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
    void ShowDeviceInfo() { info.ShowDeviceInfo(); }
    // The device entry every feature is given: identify, refresh the device
    // information, then run `then` (see link/deviceentry.h).
    void enterDevice(DeviceContinuation then) { info.Enter(std::move(then)); }

    Link link;
    Identification identification;
    DeviceInfo info;
    // The device features.
    SettingsTransfer transfer;
    EventRecorder events;
    MeasurementDevice measurements;
    SignalRecorder recorder;
    // The device's settings read aside (the comparison), and the as-found
    // read and file of every settings write.
    DeviceSettingsRead deviceSettings;
    AsFound asFound;

private:
    DeviceEntry entry();
};
