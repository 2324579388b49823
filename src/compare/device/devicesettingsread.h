#pragma once
// The device's settings read into a configuration of their own: nothing in
// the open configuration changes. "Сравнить с устройством" and the as-found
// read before a write use it.
#include "link/deviceentry.h"
#include "settings/configuration.h"
#include "settings/device/settingstransfer.h"

#include <functional>

class Identification;
class Link;

class DeviceSettingsRead
{
public:
    DeviceSettingsRead(const Configuration &open, Link &link, Identification &identification);

    DeviceEntry enterDevice; // filled by the shell's device session

    // Through the device entry: reads every setting; done(true) with the
    // operation still running (the caller ends it), done(false) after a read
    // that failed and ended the operation with its message.
    void ReadForCompare(std::function<void(bool read)> done);
    // The same inside a chain that has entered the device already (the write);
    // failure names what did not happen ("Запись не начата").
    void read(const DeviceFacts &device, const QString &failure, std::function<void(bool read)> done);

    const Configuration &settings() const { return m_found; }
    Link &link() { return m_link; }

private:
    const Configuration &m_open;
    Link &m_link;
    Configuration m_found;
    SettingsTransfer m_transfer;
};
