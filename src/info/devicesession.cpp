#include "info/devicesession.h"

#include "settings/configuration.h"

DeviceSession::DeviceSession(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs,
                             OperationHost &host, Configuration &config)
    : link(port, clock, connection, dialogs, host), identification(link), info(link, identification),
      transfer(config, link, identification), m_config(config)
{
    info.setConfiguration(&config);
    transfer.queryDeviceInfo = [this](int feature) { startFeature(feature); };
    info.setFeatureStarter(FeatureReadSettings,
                           [this] { transfer.StartRead(info.fileRow(2), info.lastDeviceOrderCode()); });
    info.setFeatureStarter(FeatureWriteSettings,
                           [this] { transfer.StartWrite(info.fileRow(2), info.lastDeviceOrderCode()); });
}

void DeviceSession::ShowDeviceInfo()
{
    identification.PendingFeature = FeatureNone;
    info.ShowDeviceInfo();
}

// The settings slot names the open configuration's device: that is what the
// connected device is checked against.
void DeviceSession::startFeature(int feature)
{
    identification.setDocumentDeviceName(DocSettings, m_config.isOpen() ? m_config.DeviceName() : QString());
    identification.PendingFeature = feature;
    info.ShowDeviceInfo();
}
