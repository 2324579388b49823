/*
 * Builds every device object in member order, from the link up to asFound. Each feature's
 * enterDevice runs the identification and information entry through info.Enter before its own
 * chain. The recorder is told the open configuration's device name and place, or nothing when no
 * configuration with menus is open.
 */
#include "shell/devicesession.h"

#include "settings/configuration.h"
#include "settings/configurationinfo.h"

DeviceSession::DeviceSession(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs,
                             OperationHost &host, Configuration &config)
    : link(port, clock, connection, dialogs, host), identification(link), info(link, identification),
      transfer(config, link, identification), events(link, identification), measurements(link, identification),
      recorder(link, identification), deviceSettings(config, link, identification), asFound(config, deviceSettings)
{
    info.setConfiguration(&config);
    transfer.enterDevice = entry();
    events.enterDevice = entry();
    measurements.enterDevice = entry();
    recorder.enterDevice = entry();
    deviceSettings.enterDevice = entry();
    asFound.attach(transfer);
    recorder.configuredDevice = [&config]() -> std::optional<ConfiguredDevice> {
        if (!config.isOpen() || config.MenuCount() == 0)
            return std::nullopt;
        ConfigurationInfo file;
        ReadConfigurationInfo(config, file);
        return ConfiguredDevice{config.DeviceName(), DevicePlace::fromInfo(file)};
    };
}

DeviceEntry DeviceSession::entry()
{
    // The lambda captures this, so every feature calls back into this session.
    return [this](DeviceContinuation then) { enterDevice(std::move(then)); };
}
