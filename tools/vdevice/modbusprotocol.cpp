/*
 * Answers Modbus RTU requests against the simulated device. handle checks the station, removes the
 * checksum and passes the request to answer. answer dispatches on the function code to the bit,
 * register and write helpers, each of which returns a value or an exception code. Any nonzero code
 * turns the reply into an exception reply. Register reads try the device's areas in a fixed order,
 * so an area tried earlier shadows later ones at the same address. Most writes need the device's
 * access flag, except password writes, event window writes that are not deletes, and recorder
 * writes ending below 0xFF88.
 */
#include "modbusprotocol.h"

#include "crc.h"
#include "device.h"
#include "xmlutil.h"
#include "common/codec.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>

namespace modbusprotocol {

namespace {

constexpr int kIllegalFunction = 1, kIllegalAddress = 2, kIllegalValue = 3, kRefused = 4;
constexpr int kAccessRegister = 136, kStoreRegister = 0x89, kPasswordRegister = 139, kAddressRegister = 3908;
constexpr uint16_t kStoreCommand = 0x54FC;

uint16_t word(const QByteArray &f, int at)
{
    // Big-endian: the byte at the offset is the high half.
    return uint16_t(uint8_t(f[at]) << 8 | uint8_t(f[at + 1]));
}

void appendWord(QByteArray &out, uint16_t v)
{
    out.append(char(v >> 8)).append(char(v & 0xFF));
}

uint16_t textRegister(const QString &text, int reg)
{
    // The text is encoded as cp1251, cut to 16 bytes (8 registers) and padded with NULs, two bytes
    // per register, high byte first. For example, "AB" gives 0x4142 in register 0 and 0 in the
    // registers after it.
    QByteArray b = cp1251::encode(text).left(16);
    b.append(18 - b.size(), '\0');
    return uint16_t(uint8_t(b[2 * reg]) << 8 | uint8_t(b[2 * reg + 1]));
}

// The six clock registers: year, month, day, hour, minute, second.
uint16_t clockRegister(const Device &d, int k)
{
    // nowMs is read as UTC, so the fields come out as stored, with no local offset added.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(d.nowMs(), QTimeZone::utc());
    const int parts[6] = {t.date().year(), t.date().month(), t.date().day(),
                          t.time().hour(), t.time().minute(), t.time().second()};
    return uint16_t(parts[k]);
}

std::optional<uint16_t> readHolding(Device &d, int a)
{
    static const char *const infoKeys[] = {"OrderCode", "SerialNmbr", "VersionFW", "Object", "Substation", "Connection"};
    // The device name comes first, so settings cannot shadow registers 0 to 7.
    if (a >= 0 && a < 8)
        return textRegister(d.name, a);
    // Settings are tried before the info blocks, so a setting mapped into 8 to 55 hides the info
    // text there.
    if (const auto v = d.settings.readRegister(a))
        return v;
    // Six 8-register blocks follow the name: a / 8 - 1 picks the key and a % 8 the register. For
    // example, 17 is register 1 of "SerialNmbr".
    if (a >= 8 && a < 56)
        return textRegister(d.infoValue(QString::fromLatin1(infoKeys[a / 8 - 1])), a % 8);
    if (a == kAccessRegister)
        return uint16_t(d.access ? 1 : 0);
    // These registers only accept writes and read as 0.
    if (a == kStoreRegister || a == kPasswordRegister || a == kPasswordRegister + 1)
        return uint16_t(0);
    const int clock = d.measurements.timeAddress();
    // A time address of 0 means the description has no clock registers.
    if (clock > 0 && a >= clock && a < clock + 6)
        return clockRegister(d, a - clock);
    if (d.ownsPanelRegister(a))
        return d.breaker.mode;
    if (d.events.ownsHolding(a))
        return d.events.readHolding(a);
    if (Recorder::ownsHolding(a))
        return d.recorder.readHolding(a);
    if (const auto v = d.measurements.checkRegister(3, a))
        return v;
    if (a == kAddressRegister)
        return uint16_t(d.modbusAddress);
    return std::nullopt;
}

std::optional<uint16_t> readInput(Device &d, int a)
{
    if (const auto v = d.measurements.inputRegister(a))
        return v;
    if (const auto v = d.measurements.checkRegister(4, a))
        return v;
    if (d.events.ownsInput(a))
        return d.events.readInput(a);
    if (Recorder::ownsInput(a))
        return d.recorder.readInput(a);
    return std::nullopt;
}

std::optional<bool> readBit(Device &d, int function, int a)
{
    if (function == 2) {
        if (const auto v = d.measurements.discreteInput(a))
            return v;
        // Any other discrete input is left to the breaker panel.
        return d.panelInput(a);
    }
    const XmlNode sw = d.measurements.switchGroup();
    if (a == 16 || a == 17 || a == xmlutil::intItem(sw, QStringLiteral("mwOn"), 48) ||
        a == xmlutil::intItem(sw, QStringLiteral("mwOff"), 49))
        return false; // commands, not states
    return std::nullopt;
}

int writeClock(Device &d, const QList<uint16_t> &v)
{
    if (v.size() != 6)
        return kIllegalValue;
    const QDateTime t(QDate(v[0], v[1], v[2]), QTime(v[3], v[4], v[5]), QTimeZone::utc());
    // Out-of-range fields, such as month 13, make the date invalid and are refused with illegal
    // value.
    if (!t.isValid())
        return kIllegalValue;
    d.setTime(t.toSecsSinceEpoch());
    return 0;
}

int panelChoices(const Device &d, int address)
{
    for (const XmlNode &s : d.measurements.switchGroup().children(QStringLiteral("S")))
        if (xmlutil::intItem(s, QStringLiteral("mbw"), -1) == address)
            return int(s.children(QStringLiteral("B")).size());
    return 0;
}

int writeHolding(Device &d, int a, const QList<uint16_t> &v)
{
    if (a == kPasswordRegister && v.size() == 2) {
        QByteArray typed;
        for (uint16_t w : v)
            typed.append(char(w >> 8)).append(char(w & 0xFF));
        d.checkPassword(cp1251::decode(typed));
        return 0;
    }
    // Deletes in the event command window need access. The window's other writes go through
    // without it and without the access check below.
    const bool deleting = d.events.ownsHolding(a) && d.events.writesDelete(a, v);
    if (d.events.ownsHolding(a) && !deleting)
        return d.events.writeHolding(a, v);
    // The last written register is a + size - 1. Recorder writes that end below 0xFF88 go through
    // without access; the others wait for the access check below.
    if (Recorder::ownsHolding(a) && a + v.size() - 1 < 0xFF88) {
        const int64_t ms = d.nowMs();
        d.recorder.writeHolding(a, v, uint32_t(ms / 1000), uint16_t(ms % 1000));
        return 0;
    }
    if (!d.access)
        return kRefused;
    if (deleting)
        return d.events.writeHolding(a, v);
    if (Recorder::ownsHolding(a)) {
        const int64_t ms = d.nowMs();
        d.recorder.writeHolding(a, v, uint32_t(ms / 1000), uint16_t(ms % 1000));
        return 0;
    }
    // The store register accepts only the store command word. It commits the settings and logs an
    // event.
    if (a == kStoreRegister && v.size() == 1) {
        if (v[0] != kStoreCommand)
            return kIllegalValue;
        d.settings.commit();
        d.logEvent(QStringLiteral("Изменение уставок"));
        return 0;
    }
    const int clock = d.measurements.timeAddress();
    // The clock is written only from its first register, with all six words in one request;
    // writeClock refuses any other count.
    if (clock > 0 && a == clock)
        return writeClock(d, v);
    if (d.ownsPanelRegister(a)) {
        // The mode must index one of the B choices of the panel's SWITCH entry. A register with no
        // entry has 0 choices, so every value is refused.
        if (v.size() != 1 || v[0] >= panelChoices(d, a))
            return kIllegalValue;
        d.breaker.mode = v[0];
        return 0;
    }
    if (d.settings.ownsRegister(a))
        return d.settings.writeRegisters(a, v);
    return kIllegalAddress;
}

int writeCoil(Device &d, int a, uint16_t value)
{
    // A coil write must be 0xFF00 or 0. The reset coils 16 and 17 log their event for either
    // value. The breaker coils act only on 0xFF00 and accept 0 without doing anything.
    if (value != 0xFF00 && value != 0)
        return kIllegalValue;
    const XmlNode sw = d.measurements.switchGroup();
    const int on = xmlutil::intItem(sw, QStringLiteral("mwOn"), 48);
    const int off = xmlutil::intItem(sw, QStringLiteral("mwOff"), 49);
    if (a != on && a != off && a != 16 && a != 17)
        return kIllegalAddress;
    if (!d.access)
        return kRefused;
    if (a == 16 || a == 17) {
        d.logEvent(a == 16 ? QStringLiteral("Сброс фиксации реле") : QStringLiteral("Сброс индикации"));
        return 0;
    }
    return value == 0xFF00 ? d.operateBreaker(a == on) : 0;
}

// The reply without checksum, or an exception code.
int answer(Device &d, const QByteArray &f, QByteArray *out)
{
    const int function = uint8_t(f[1]);
    // The request has no checksum: f[0] is the station, f[1] the function, then the address and
    // the quantity (functions 5 and 6 carry the value there).
    const int a = word(f, 2), q = word(f, 4);
    out->append(f.left(2));
    switch (function) {
    case 1:
    case 2: {
        if (q < 1 || q > 2000)
            return kIllegalValue;
        // Bits are packed from the least significant bit of each byte. For example, q = 10 takes 2
        // bytes, and bit 9 is bit 1 of the second byte.
        QByteArray bits((q + 7) / 8, '\0');
        for (int i = 0; i < q; ++i) {
            const auto b = readBit(d, function, a + i);
            if (!b)
                return kIllegalAddress;
            if (*b)
                bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
        }
        out->append(char(bits.size())).append(bits);
        return 0;
    }
    case 3:
    case 4: {
        if (q < 1 || q > 125)
            return kIllegalValue;
        out->append(char(2 * q));
        // A block that starts and ends on known holding registers reads the
        // unknown ones between them as 0, as the device's register file does.
        const bool spansGaps = function == 3 && q > 1 && readHolding(d, a) && readHolding(d, a + q - 1);
        for (int i = 0; i < q; ++i) {
            // Holding registers use the holding map; function 4 uses the input map.
            auto v = function == 3 ? readHolding(d, a + i) : readInput(d, a + i);
            if (!v && spansGaps)
                v = uint16_t(0);
            if (!v)
                return kIllegalAddress;
            appendWord(*out, *v);
        }
        return 0;
    }
    case 5:
    case 6: {
        const int code = function == 5 ? writeCoil(d, a, uint16_t(q)) : writeHolding(d, a, {uint16_t(q)});
        // A successful reply echoes the address and value. When the code is nonzero, handle
        // replaces the reply with an exception reply.
        out->append(f.mid(2, 4));
        return code;
    }
    case 16: {
        // Seven header bytes (station, function, address, quantity, byte count) come before the
        // data. The byte count must be 2q and the frame must hold exactly 7 + 2q bytes.
        if (q < 1 || q > 123 || uint8_t(f[6]) != 2 * q || f.size() != 7 + 2 * q)
            return kIllegalValue;
        QList<uint16_t> values;
        for (int i = 0; i < q; ++i)
            values.append(word(f, 7 + 2 * i));
        out->append(f.mid(2, 4));
        return writeHolding(d, a, values);
    }
    default:
        return kIllegalFunction;
    }
}

} // namespace

int requestLength(const QByteArray &buffer)
{
    if (buffer.size() < 2)
        return 0;
    const int function = uint8_t(buffer[1]);
    // Functions 1 to 6 use 8 bytes: station, function, four data bytes and the CRC.
    if (function >= 1 && function <= 6)
        return 8;
    if (function == 16)
        return buffer.size() < 7 ? 0 : 9 + uint8_t(buffer[6]);
    return -1;
}

QByteArray exceptionReply(const QByteArray &request, int code)
{
    QByteArray out;
    // Station, then the function with its high bit set, then the code.
    out.append(request[0]).append(char(uint8_t(request[1]) | 0x80)).append(char(code));
    return crc::withModbusCrc(out);
}

Reply handle(Device &device, const QByteArray &frame, int station)
{
    Reply reply;
    const int to = uint8_t(frame[0]);
    if (to != station && to != 0) {
        reply.none = true;
        return reply;
    }
    const QByteArray request = frame.left(frame.size() - 2);
    QByteArray out;
    const int function = request.size() >= 2 ? uint8_t(request[1]) : 0;
    const bool known = (function >= 1 && function <= 6) || function == 16;
    // An unknown function gets illegal function without dispatch. A request shorter than the 6
    // bytes answer reads gets illegal value.
    const int code = !known ? kIllegalFunction : request.size() < 6 ? kIllegalValue : answer(device, request, &out);
    if (code)
        out = request.left(2);
    // A broadcast is carried out but gets no reply.
    reply.none = to == 0;
    // Marks a read of holding registers starting at 0, the device name, which the help text lists
    // as what --late-id acts on.
    reply.identify = uint8_t(frame[1]) == 3 && request.size() >= 4 && word(request, 2) == 0;
    reply.bytes = code ? exceptionReply(frame, code) : crc::withModbusCrc(out);
    return reply;
}

} // namespace modbusprotocol
