#include "info/devicesession.h"

#include "settings/configuration.h"

#include <QDateTime>
#include <QTimeZone>

DeviceSession::DeviceSession(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs,
                             OperationHost &host, Configuration &config)
    : link(port, clock, connection, dialogs, host), identification(link), info(link, identification),
      transfer(config, link, identification), recorder(link, identification), m_config(config)
{
    wireRecorder();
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

// The recorder's list follows the information query; without a device it
// shows the records stored for the open configuration's device.
void DeviceSession::wireRecorder()
{
    recorder.queryDeviceInfo = [this] { info.QueryDeviceInfo(); };
    info.setFeatureStarter(FeatureRecorder, [this] { recorder.onDeviceInformation(); });
    recorder.devicePlace = [this] { return info.place(); };
    recorder.readConfigurationInfo = [this] { info.ReadConfigurationInfo(); };
    recorder.clearInfo = [this] { info.ClearInfo(); };
    recorder.configurationPlace = [this]() -> std::optional<DevicePlace> {
        if (!m_config.isOpen() || m_config.MenuCount() == 0)
            return std::nullopt;
        return DevicePlace::fromInfo(info.fileInfo());
    };
    // The device's clock runs in the zone of the place it serves, which is where the laptop is.
    recorder.utcOffsetMinutes = [](quint32 deviceSeconds) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(deviceSeconds), QTimeZone::utc());
        return QTimeZone::systemTimeZone().offsetFromUtc(utc) / 60;
    };
}
