#pragma once
// The connection as the program uses it: the stored settings, the ports found,
// the automatic port search switch and the link status text of the menu bar.
#include "link/bitrates.h"
#include "link/connectionsettings.h"

#include <QObject>
#include <QStringList>

// What OpenPort needs for the current mode.
struct PortParams
{
    QString name;
    int rateIndex = 7;
    Parity parity = Parity::None;
};

class Connection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    ConnectionSettings settings; // what Config.ini holds
    bool AutoPort = true;        // not stored: on at every start
    bool AdminMode = false;

    // Config.ini at start-up and at exit; other areas' sections stay in the file.
    bool LoadConnectionSettings(const QString &path);
    bool SaveConnectionSettings(const QString &path, QString *error = nullptr) const;

    bool ModbusMode() const { return settings.ModbusMode; }
    int TimeOut() const { return settings.timeOutMs(); }
    int ModbusAddress() const { return settings.address(); }

    // The lists of the port window: the ports found now. PortsPresent is true
    // when at least one port exists; ReleasePort clears it so that the next
    // identification lists the ports again.
    void FillPortLists(const QStringList &ports);
    const QStringList &ports() const { return m_ports; }
    bool PortsPresent() const { return m_portsPresent; }
    void markPortsStale();

    // The stored port as the list shows it. A saved port that is not there
    // stays what it is (opening it fails); only a default that is not there
    // gives way to the first listed port.
    QString usbPort() const;
    QString modbusPort() const;
    // The saved port of the current mode when ports exist but it is not among
    // them; empty otherwise.
    QString missingPort() const;
    PortParams portParams() const;

    // The port window confirmed new settings.
    void store(const ConnectionSettings &confirmed);
    // The USB port the automatic search found the device on.
    void setFoundUsbPort(const QString &name);
    // "USB,  COM3", "MODBUS,  COM1,  Addr: 1", "---", with "AdminMode, " in front.
    QString LinkStatusText() const;

Q_SIGNALS:
    // The settings or the port lists changed (the menu bar redraws its text).
    void changed();

private:
    QString listed(const QString &name, bool saved) const;

    QStringList m_ports;
    bool m_portsPresent = false;
};
