/*
 * Fills the eight device rows by asking the device: one GETINFO text reply, or in Modbus mode a
 * chain of holding-register reads, kinds 2..8, where each reply sends the next. query locks the
 * controls, reads the file column and starts the query. The reply handlers end in complete or
 * notConnected, which either finish the chain or hand the facts to the continuation that Enter
 * stored. The serial number a query completes with is kept, so that sameSerial can check during
 * retries that the same unit is still on the line.
 */
#include "info/deviceinfo.h"

#include "common/codec.h"
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "settings/configuration.h"

namespace {

// The information query's request kinds: GETINFO, and the Modbus reads 1..7.
enum : int { kGetInfo = 1, kInfoFirst = 2, kInfoLast = 7, kAddress = 8 };

const QString kUnknown = QStringLiteral("---");
const QString kNotConnected = QStringLiteral("Не подключено");
const int kMaxInfoReply = 4096; // a GETINFO line

// The Modbus reads: first register and count; kinds kInfoFirst..kAddress in this order.
struct RegisterRead
{
    int first;
    int count;
};
// Indexed by kind minus kInfoFirst: kind 2 reads registers 8..15 into the order-code row, kind 3
// reads registers 16..23 into the serial-number row, and so on up to kind 8, the single register
// 3908 for the address.
const RegisterRead kReads[7] = {{8, 8}, {16, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}, {3908, 1}};

// The reply's elements and the device rows they fill.
const char *const kElements[] = {"OrderCode", "SerialNmbr", "VersionFW", "Object", "Substation", "Connection",
                                 "ModBusAddr"};

// Eight registers are 16 bytes of text. The text ends at the first zero byte, is decoded from
// cp1251 and is trimmed, so zero or blank padding is dropped.
QString registerText(const QByteArray &data)
{
    QByteArray raw = data.left(16);
    const qsizetype zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    return cp1251::decode(raw).trimmed();
}

} // namespace

DeviceInfo::DeviceInfo(Link &link, Identification &identification, QObject *parent)
    : QObject(parent), m_link(link), m_identification(identification), m_requests(link)
{
    ClearInfo();
    // Each binary handler captures its own kind, which is how onRegisters finds its row and the
    // next read.
    m_requests.onText(kGetInfo, [this](const QString &reply) { onInfoReply(reply); });
    for (int kind = kInfoFirst; kind <= kAddress; ++kind)
        m_requests.onBinary(kind, [this, kind](const QByteArray &reply) { onRegisters(kind, reply); });
    m_identification.sameUnit = [this] { return sameSerial(); };
}

// Inside a retry: the serial number the device on the line reports now must
// be the one the chain began with, where the device reported one at all.
bool DeviceInfo::sameSerial()
{
    // With no serial from a completed query, or "---" from a failed read, any device passes.
    if (m_chainSerial.isEmpty() || m_chainSerial == kUnknown)
        return true;
    QString serial;
    if (m_link.connection().ModbusMode()) {
        const RegisterRead &read = kReads[1];
        // 21 bytes are expected (5 + 2 × 8): address, function, byte count, the 16 data bytes and
        // the CRC. A failed or malformed reply leaves serial empty, which fails the comparison.
        const Link::SyncReply reply = m_link.ExchangeModbusSync(
            withModbusCrc(modbus::readHolding(m_link.connection().ModbusAddress(), read.first, read.count)),
            5 + 2 * read.count);
        if (reply.valid && uchar(reply.bytes.at(1)) == 3 && uchar(reply.bytes.at(2)) == 2 * read.count)
            serial = registerText(reply.bytes.mid(3, 2 * read.count));
    } else {
        XmlDocument document;
        const QString reply = m_link.ExchangeTextSync(QStringLiteral("GETINFO"), QString(), kMaxInfoReply);
        if (document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply)) {
            for (const XmlNode &child : document.root().children())
                if (child.name() == QLatin1String(kElements[1]))
                    serial = child.text();
        }
    }
    return serial == m_chainSerial;
}

QString DeviceInfo::caption(int row)
{
    static const QString names[kRows] = {
        QStringLiteral("Модификация"), QStringLiteral("Код заказа"),    QStringLiteral("Серийный номер"),
        QStringLiteral("Версия ПО"),   QStringLiteral("Объект"),        QStringLiteral("Подстанция"),
        QStringLiteral("Присоединение"), QStringLiteral("ModBus адрес")};
    return row >= 1 && row <= kRows ? names[row - 1] : QString();
}

void DeviceInfo::ClearInfo()
{
    for (QString &value : m_device)
        value = kUnknown;
    m_file.ClearInfo();
    Q_EMIT changed();
}

void DeviceInfo::ReadConfigurationInfo()
{
    if (!m_config || !m_config->isOpen())
        return;
    ::ReadConfigurationInfo(*m_config, m_file);
    if (takeLinkParameters) {
        ConnectionSettings settings = m_link.connection().settings;
        QString address;
        // An address is taken only when checkAddress returns false, using the text it hands back.
        // Empty file values keep the current settings.
        if (!m_file.modbusAddress.isEmpty() && !checkAddress(m_file.modbusAddress, &address))
            settings.modbusAddress = address;
        if (!m_file.modbusBaud.isEmpty())
            settings.modbusBitRate = m_file.modbusBaud;
        if (!m_file.modbusParity.isEmpty())
            settings.modbusParity = m_file.modbusParity;
        m_link.connection().store(settings);
    }
    Q_EMIT changed();
}

void DeviceInfo::ShowDeviceInfo()
{
    m_then = nullptr;
    query();
}

void DeviceInfo::Enter(DeviceContinuation then)
{
    m_then = std::move(then);
    query();
}

void DeviceInfo::query()
{
    m_link.host().SetControlsEnabled(false);
    ReadConfigurationInfo();
    QueryDeviceInfo();
}

void DeviceInfo::QueryDeviceInfo()
{
    // Cleared before identification, so that sameSerial lets any device through this query's own
    // retries.
    m_chainSerial.clear(); // a new chain: its unit is known once its information is
    const QString name = m_identification.IdentifyDevice();
    m_device[0] = name;
    // An empty name ends the query at notConnected with identification's reason.
    if (name.isEmpty()) {
        notConnected(m_identification.noDeviceReason());
        return;
    }
    m_identification.expectDevice(name);
    m_link.trace().begin();
    Q_EMIT changed();
    if (m_link.connection().ModbusMode())
        sendRegisterRead(kInfoFirst);
    else
        m_requests.sendText(QStringLiteral("GETINFO"), kGetInfo);
}

// No device, or one that is not of the family: a feature waiting is dropped,
// and its operation fails through the one failure end.
void DeviceInfo::notConnected(const QString &reason)
{
    m_device[0] = kNotConnected;
    Q_EMIT changed();
    // The continuation is dropped either way. Without one, the chain just finishes with no
    // message.
    if (!std::exchange(m_then, nullptr)) {
        chain::Finish(m_link);
        return;
    }
    m_link.FailChain(false, QStringLiteral("Поиск устройства"),
                     QStringLiteral("Устройство не подключено") +
                         (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason),
                     IconWarning);
}

void DeviceInfo::onInfoReply(const QString &reply)
{
    XmlDocument document;
    bool accepted = false;
    // A VariantOKS element anywhere among the root's children accepts the reply. The known
    // elements fill rows 2..8 by their position in kElements.
    if (document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply)) {
        for (const XmlNode &child : document.root().children()) {
            const QString element = child.name();
            if (element == QLatin1String("VariantOKS"))
                accepted = true;
            for (int i = 0; i < 7; ++i)
                if (element == QLatin1String(kElements[i]))
                    m_device[i + 1] = child.text();
        }
    }
    // A parse failure or a reply without VariantOKS counts as no device, with no reason line.
    if (!accepted) {
        notConnected(QString());
        return;
    }
    complete();
}

void DeviceInfo::sendRegisterRead(int kind)
{
    const RegisterRead &read = kReads[kind - kInfoFirst];
    const int address = m_link.connection().ModbusAddress();
    m_requests.sendModbus(modbus::readHolding(address, read.first, read.count), kind);
}

// Every reply is checked for its function and byte count: an exception or a
// reply of another shape shows "---" in its row, and the chain goes on.
void DeviceInfo::onRegisters(int kind, const QByteArray &reply)
{
    const int row = kind - kInfoFirst + 2;
    // A Modbus exception reply carries a function code other than 3, so it does not count as a
    // read reply.
    const bool readReply = reply.size() >= 3 && uchar(reply.at(1)) == 3;
    const int count = readReply ? uchar(reply.at(2)) : -1;
    if (kind <= kInfoLast) {
        // Kinds 2..7 fill text rows 2..7; after kind 7 the chain goes on to kind 8, the address.
        m_device[row - 1] = readReply && count == 16 && reply.size() >= 19 ? registerText(reply.mid(3, 16)) : kUnknown;
        Q_EMIT changed();
        sendRegisterRead(kind + 1);
        return;
    }
    // The address register gives two data bytes, and only the low one, at index 4, is shown: data
    // 00 11 shows "17". A read reply of another shape shows "ERROR" rather than "---".
    if (!readReply)
        m_device[row - 1] = kUnknown;
    else if (count == 2 && reply.size() >= 5 && reply.size() <= 1000)
        m_device[row - 1] = QString::number(uchar(reply.at(4)));
    else
        m_device[row - 1] = QStringLiteral("ERROR");
    complete();
}

void DeviceInfo::complete()
{
    // The order code outlives ClearInfo, and the serial becomes the unit that sameSerial checks
    // later retries against.
    m_lastOrderCode = m_device[1];
    m_chainSerial = m_device[2];
    Q_EMIT changed();
    const DeviceContinuation then = std::exchange(m_then, nullptr);
    if (!then) {
        chain::Finish(m_link);
        return;
    }
    m_place.object = m_device[4];
    m_place.substation = m_device[5];
    m_place.connection = m_device[6];
    m_place.serial = m_device[2];
    const DeviceFacts facts{m_device[0], m_device[1], m_place.serial, m_place.object, m_place.substation,
                            m_place.connection};
    // m_then is already empty, so the continuation may set a new one. The rows are cleared only
    // after it returns, while m_place and m_lastOrderCode stay.
    then(facts);
    ClearInfo();
}
