/*
 * Finds out which device answers on the configured port and records its name, its write access and
 * the port tried. Over USB it sends a text GETID command; in Modbus mode it reads registers.
 * IdentifyDevice is the entry for features, and identifyWithAccess wraps it in a password loop.
 * identifyForRetry is registered with the Link in the constructor; during a retry it identifies
 * again on the chain's port and compares the result with the name set by expectDevice.
 * noteConnection ties WriteAccess to port, name and address, while m_lastPort and m_portError feed
 * noDeviceReason.
 */
#include "link/identification.h"

#include "common/codec.h"
#include "common/dialogservice.h"
#include "link/connection.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "link/serialport.h"
#include "link/textreply.h"

namespace {

const int kMaxNameLength = 25;
const int kNameReply = 21;     // address, function, count, 16 name bytes, checksum
// Function 16's reply echoes address, function, register and count before the CRC: 1+1+2+2+2
// bytes.
const int kPasswordReply = 8;  // the write echo
// Address, function 3, byte count 2, one register's two bytes, then the CRC.
const int kAccessReply = 7;
const int kAccessRegister = 136;
const int kPasswordRegister = 139;
const char kMask = '*';

QByteArray readFrame(int address, int first, int count)
{
    return withModbusCrc(modbus::readHolding(address, first, count));
}

QByteArray passwordFrame(int address, const QByteArray &password)
{
    // Writes two registers from 139, with byte count 4 followed by the password bytes; this is why
    // sendPassword needs exactly four encoded bytes in Modbus mode.
    return withModbusCrc(modbus::bytes({address, 16}) + modbus::word(kPasswordRegister) + modbus::word(2) +
                         modbus::bytes({4}) + password);
}

} // namespace

bool isCommandArgument(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('"'));
}

Identification::Identification(Link &link, QObject *parent) : QObject(parent), m_link(link)
{
    m_link.setIdentifyForRetry([this] { return identifyForRetry(); });
}

void Identification::expectDevice(const QString &name)
{
    m_chainDevice = name;
    // With the port closed the chain port stays empty, and retries use the port the settings name.
    m_chainPort = m_link.port().isOpen() ? m_link.port().portName() : QString();
}

// Inside a retry: the port the chain runs on, never a search of the others,
// and only the device the chain began with. A resend (a settings write among
// them) may go to that same device again; it never reaches another relay.
bool Identification::identifyForRetry()
{
    PortParams params = m_link.connection().portParams();
    // The chain's port replaces the settings port and no other port is searched; what follows a
    // false result is the caller's choice.
    if (!m_chainPort.isEmpty())
        params.name = m_chainPort;
    m_lastPort = params.name;
    m_portError = PortError::None;
    QString name;
    if (m_link.port().OpenPort(params.name, params.rateIndex, params.parity))
        name = m_link.connection().ModbusMode() ? identifyModbus() : identifyText(sendPassword());
    else
        m_portError = m_link.port().openError();
    m_found = !name.isEmpty();
    // True only when a name came, it equals the expected name (or none is expected), and sameUnit,
    // if set, accepts the unit.
    return m_found && (m_chainDevice.isEmpty() || name == m_chainDevice) && (!sameUnit || sameUnit());
}

// A password goes out only when it can stand in the request as typed.
bool Identification::sendPassword() const
{
    if (DevicePassword.isEmpty() || !isCommandArgument(DevicePassword))
        return false;
    // In Modbus mode the password must encode to exactly four cp1251 bytes to fill the two
    // registers; over USB any non-empty, argument-safe text goes out.
    return !m_link.connection().ModbusMode() || cp1251::encode(DevicePassword).size() == 4;
}

QString Identification::IdentifyDevice()
{
    Connection &connection = m_link.connection();
    // The lists are refreshed only when they are marked stale, as ReleasePort does after each
    // failure.
    if (!connection.PortsPresent())
        connection.FillPortLists(m_link.port().ListPorts());
    if (connection.ports().isEmpty()) {
        m_lastPort = connection.portParams().name;
        m_portError = PortError::Missing;
        m_found = false;
        m_link.dialogs().message(QStringLiteral("Поиск порта"), QStringLiteral("В системе нет последовательных портов"),
                                 IconError);
        return {};
    }
    QString name;
    const QString tried = connection.portParams().name;
    m_lastPort = tried;
    m_portError = PortError::None;
    if (m_link.OpenPort())
        name = connection.ModbusMode() ? identifyModbus() : identifyText(sendPassword());
    else
        m_portError = m_link.port().openError();
    // The search runs over USB only; m_lastPort and m_portError keep describing the settings port
    // even after other ports were tried.
    if (name.isEmpty() && connection.AutoPort && !connection.ModbusMode())
        name = searchOtherPorts(tried);
    m_found = !name.isEmpty();
    if (!m_found)
        m_link.ReleasePort();
    return name;
}

QString Identification::noDeviceReason() const
{
    switch (m_portError) {
    case PortError::Missing: return QStringLiteral("Порт %1 не найден").arg(m_lastPort);
    case PortError::Busy: return QStringLiteral("Порт %1 занят другой программой").arg(m_lastPort);
    case PortError::Denied: return QStringLiteral("Нет прав на доступ к порту %1").arg(m_lastPort);
    case PortError::Other: return QStringLiteral("Порт %1 не открывается с этими настройками").arg(m_lastPort);
    case PortError::None: break;
    }
    // PortError::None means the port opened but no name came back.
    return QStringLiteral("Устройство на порту %1 не отвечает").arg(m_lastPort);
}

// Access belongs to one device on one port at one address: anything else
// starts without it.
void Identification::noteConnection(const QString &name)
{
    const Connection &connection = m_link.connection();
    QString key = m_link.port().portName() + QLatin1Char('\n') + name;
    if (connection.ModbusMode())
        key += QLatin1Char('\n') + QString::number(connection.ModbusAddress());
    if (key != m_lastConnection)
        WriteAccess = 0;
    m_lastConnection = key;
}

QString Identification::identifyText(bool withPassword)
{
    QString reply;
    if (withPassword) {
        WriteAccess = 0; // a refused password must not leave an earlier grant standing
        // The second text is the same command with the password replaced by four '*'.
        reply = FilterReply(m_link.ExchangeTextSync(QStringLiteral("GETID \"%1\"").arg(DevicePassword),
                                                    QStringLiteral("GETID \"%1\"").arg(QString(4, QLatin1Char(kMask)))));
    } else {
        reply = FilterReply(m_link.ExchangeTextSync(QStringLiteral("GETID")));
    }
    // A reply longer than 25 characters, access part included, is not taken as a name.
    if (reply.size() > kMaxNameLength)
        return {};
    // The reply is the name, optionally followed by the access number in angle brackets: "NAME<3>"
    // gives name NAME and WriteAccess 3. A missing '>' takes the rest of the reply, and a number
    // that does not parse gives access 0.
    const qsizetype open = reply.indexOf(QLatin1Char('<'));
    const QString name = open < 0 ? reply : reply.left(open);
    if (name.isEmpty())
        return {};
    noteConnection(name);
    // Without '<', the access stays as noteConnection left it, or 0 when a password went out.
    if (open >= 0) {
        const qsizetype close = reply.indexOf(QLatin1Char('>'), open);
        bool ok = false;
        const int access = reply.mid(open + 1, close < 0 ? -1 : close - open - 1).toInt(&ok);
        WriteAccess = ok ? quint16(access) : 0;
    }
    return name;
}

QString Identification::identifyModbus()
{
    const int address = m_link.connection().ModbusAddress();
    const Link::SyncReply named = m_link.ExchangeModbusSync(readFrame(address, 0, 8), kNameReply);
    if (!named.valid)
        return {};
    // The 16 name bytes follow address, function and byte count; the name ends at the first zero
    // byte.
    QByteArray raw = named.bytes.mid(3, 16);
    const qsizetype zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    const QString name = cp1251::decode(raw);
    m_link.trace().note(QString(19, QLatin1Char(' ')) + name + QLatin1Char('\n'));
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return {};
    noteConnection(name);
    if (sendPassword()) {
        WriteAccess = 0;
        const QByteArray password = cp1251::encode(DevicePassword);
        const Link::SyncReply ack = m_link.ExchangeModbusSync(passwordFrame(address, password), kPasswordReply,
                                                              passwordFrame(address, QByteArray(4, kMask)));
        // A failed or mismatched echo returns the name with no access. Byte 3 is the low byte of
        // the register address, and 139 fits in it.
        if (!ack.valid || uchar(ack.bytes.at(1)) != 16 || uchar(ack.bytes.at(3)) != kPasswordRegister)
            return name;
    }
    const Link::SyncReply access = m_link.ExchangeModbusSync(readFrame(address, kAccessRegister, 1), kAccessReply);
    // A function 3 reply with byte count 2 carries the access register big-endian: bytes 0x01,
    // 0x02 give 258.
    if (access.valid && uchar(access.bytes.at(1)) == 3 && uchar(access.bytes.at(2)) == 2)
        WriteAccess = quint16(uchar(access.bytes.at(3)) << 8 | uchar(access.bytes.at(4)));
    return name;
}

// The search asks without the password: a password is only for the device
// that answered on the port found.
QString Identification::searchOtherPorts(const QString &tried)
{
    Connection &connection = m_link.connection();
    connection.FillPortLists(m_link.port().ListPorts());
    const int rate = bitrates::indexOf(connection.settings.usbBitRate);
    for (const QString &port : connection.ports()) {
        // The settings port was already tried, and ports that fail to open are skipped.
        if (port == tried || !m_link.port().OpenPort(port, rate, Parity::None))
            continue;
        QString name = identifyText(false);
        if (name.isEmpty())
            continue;
        // A port counts only if it answers without the password and, when one is to be sent, again
        // with it.
        if (sendPassword())
            name = identifyText(true);
        if (name.isEmpty())
            continue;
        // The found port becomes the saved USB port, so listed never swaps it for another.
        connection.setFoundUsbPort(port);
        Q_EMIT portFound(port);
        return name;
    }
    return {};
}

QString Identification::identifyWithAccess(bool needWrite)
{
    QString name = IdentifyDevice();
    // The loop ends when no device answers, write access is not needed or is granted, or the
    // password window is unset or gives empty text.
    while (!name.isEmpty() && needWrite && WriteAccess == 0) {
        // A password went out and the device gave no access: say so first.
        if (sendPassword())
            m_link.dialogs().message(QStringLiteral("Ввод пароля"), QStringLiteral("Неверный пароль"), IconWarning);
        DevicePassword = AskPassword ? AskPassword() : QString();
        if (DevicePassword.isEmpty())
            break;
        name = IdentifyDevice();
    }
    return name;
}

QString Identification::DeviceNameFor(int document) const
{
    // Example: document 3 has no name, slot 1 is empty and slot 2 is set, so slot 2's name is
    // returned. A document outside 1..4 gets the first known name.
    if (document >= 1 && document <= 4 && !DocumentDeviceNames[document - 1].isEmpty())
        return DocumentDeviceNames[document - 1];
    for (const QString &name : DocumentDeviceNames)
        if (!name.isEmpty())
            return name;
    return {};
}

void Identification::setDocumentDeviceName(int document, const QString &name)
{
    // Documents outside 1..4 are ignored.
    if (document >= 1 && document <= 4)
        DocumentDeviceNames[document - 1] = name;
}
