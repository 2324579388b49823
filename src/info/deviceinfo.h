#pragma once
// The device information store: what the connected device says about itself
// (the "Устройство" column) beside what the open configuration says (the
// "Файл" column), the query that fills the device column, and the device
// entry: the same query with a feature's continuation run once it completes.
#include "link/deviceentry.h"
#include "link/linkrequests.h"
#include "settings/configurationinfo.h"
#include "settings/projectplaces.h"

#include <QObject>
#include <QString>
#include <functional>

class Configuration;
class Identification;
class Link;

class DeviceInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRows = 8;

    DeviceInfo(Link &link, Identification &identification, QObject *parent = nullptr);

    // The configuration the file column is read from (none: nothing is read).
    void setConfiguration(const Configuration *config) { m_config = config; }
    // The Modbus address, rate and parity follow the open configuration
    // (vlmctl switches this off when they were given on its command line).
    bool takeLinkParameters = true;

    // Parameter names, device and file values of rows 1..8.
    static QString caption(int row);
    const QString &deviceRow(int row) const { return m_device[row - 1]; }
    const QString &fileRow(int row) const { return m_file.row(row); }
    const ConfigurationInfo &fileInfo() const { return m_file; }
    // Object, substation, connection and serial number of the connected
    // device, set when the information arrived for a feature.
    const DevicePlace &place() const { return m_place; }
    // The order code the device reported last (kept past ClearInfo: the
    // settings transfer compares it after the information was a carrier).
    const QString &lastDeviceOrderCode() const { return m_lastOrderCode; }

    // All sixteen values "---".
    void ClearInfo();
    // The file column and the Modbus link parameters from the open configuration.
    void ReadConfigurationInfo();
    // Identify, then ask the device for its information; the reply handlers
    // complete it and start the pending feature.
    void QueryDeviceInfo();
    // Operation 11: lock, read the file column, query.
    void ShowDeviceInfo();
    // The device entry of every feature: ShowDeviceInfo, then `then` with what
    // the device said. No device of the family: "Устройство не подключено",
    // the continuation is dropped and the chain fails (Link::FailChain).
    void Enter(DeviceContinuation then);

Q_SIGNALS:
    void changed();

private:
    void query();
    void onInfoReply(const QString &reply);
    void onRegisters(int kind, const QByteArray &reply);
    void sendRegisterRead(int kind);
    void notConnected(const QString &reason);
    bool sameSerial();
    void complete();

    Link &m_link;
    Identification &m_identification;
    LinkRequests m_requests;
    const Configuration *m_config = nullptr;
    DeviceContinuation m_then; // the feature waiting for the information
    QString m_device[kRows];
    ConfigurationInfo m_file;
    DevicePlace m_place;
    QString m_lastOrderCode;
    QString m_chainSerial; // of the device the running chain began with
};
