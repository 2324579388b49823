/*
 * Keeps the connection settings and the current port list in one object, and emits changed after
 * every change of either so the status text can be redrawn. Port names are resolved against the
 * list when asked for: usbPort, modbusPort and portParams all go through listed, and missingPort
 * reports a saved port that a non-empty list lacks.
 */
#include "link/connection.h"

bool Connection::LoadConnectionSettings(const QString &path)
{
    // The search switch comes back on with every load, and changed is emitted even when the file
    // could not be read.
    AutoPort = true;
    const bool ok = ::LoadConnectionSettings(path, settings);
    Q_EMIT changed();
    return ok;
}

bool Connection::SaveConnectionSettings(const QString &path, QString *error) const
{
    return ::SaveConnectionSettings(path, settings, error);
}

void Connection::FillPortLists(const QStringList &ports)
{
    m_ports = ports;
    // An empty list leaves the flag false, so IdentifyDevice lists the ports again on every
    // attempt.
    m_portsPresent = !ports.isEmpty();
    Q_EMIT changed();
}

void Connection::markPortsStale()
{
    // The list itself is kept, so port names still resolve against it until the next
    // FillPortLists.
    m_portsPresent = false;
}

QString Connection::listed(const QString &name, bool saved) const
{
    // Matching ignores case and returns the list's spelling: "com3" against ["COM1", "COM3"] gives
    // "COM3".
    for (const QString &port : m_ports)
        if (port.compare(name, Qt::CaseInsensitive) == 0)
            return port;
    // For an unsaved default "COM1" and a list ["COM4"], the result is "COM4"; a saved "COM1"
    // stays "COM1".
    return m_ports.isEmpty() || saved ? name : m_ports.first();
}

QString Connection::usbPort() const
{
    return listed(settings.usbPortName, settings.usbPortSaved);
}

QString Connection::modbusPort() const
{
    return listed(settings.modbusPortName, settings.modbusPortSaved);
}

QString Connection::missingPort() const
{
    const bool saved = settings.ModbusMode ? settings.modbusPortSaved : settings.usbPortSaved;
    const QString name = settings.ModbusMode ? settings.modbusPortName : settings.usbPortName;
    if (!saved || m_ports.isEmpty())
        return {};
    for (const QString &port : m_ports)
        if (port.compare(name, Qt::CaseInsensitive) == 0)
            return {};
    return name;
}

PortParams Connection::portParams() const
{
    if (settings.ModbusMode)
        return {modbusPort(), bitrates::indexOf(settings.modbusBitRate), parity::fromName(settings.modbusParity)};
    return {usbPort(), bitrates::indexOf(settings.usbBitRate), Parity::None};
}

void Connection::store(const ConnectionSettings &confirmed)
{
    settings = confirmed;
    Q_EMIT changed();
}

void Connection::setFoundUsbPort(const QString &name)
{
    settings.usbPortName = name;
    settings.usbPortSaved = true;
    Q_EMIT changed();
}

QString Connection::LinkStatusText() const
{
    QString text;
    // With no listed ports the text is "---" in either mode.
    if (m_ports.isEmpty())
        text = "---";
    else if (settings.ModbusMode)
        text = "MODBUS,  " + modbusPort() + ",  Addr: " + settings.modbusAddress;
    else
        text = "USB,  " + usbPort();
    return AdminMode ? "AdminMode, " + text : text;
}
