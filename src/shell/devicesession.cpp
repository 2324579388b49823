#include "shell/devicesession.h"

#include "settings/configuration.h"

DeviceSession::DeviceSession(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs,
                             OperationHost &host, Configuration &config)
    : link(port, clock, connection, dialogs, host), identification(link), info(link, identification),
      transfer(config, link, identification), events(link, identification), measurements(link, identification)
{
    info.setConfiguration(&config);
    transfer.enterDevice = entry();
    events.enterDevice = entry();
    measurements.enterDevice = entry();
}

DeviceEntry DeviceSession::entry()
{
    return [this](DeviceContinuation then) { enterDevice(std::move(then)); };
}
