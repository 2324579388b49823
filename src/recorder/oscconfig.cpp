/*
 * Turns the device's record and channel descriptions into TOscCfg and TChCfg. They come either
 * from XML text replies (parseRecordConfig, parseChannelInfo) or from big-endian Modbus register
 * data (decodeModbusRecordConfig, decodeModbusChannel). checkRecordConfig bounds a record before
 * its channel list is sized. TOscCfg's helpers derive the sample layout the data reader relies on:
 * two bytes per analog value, one word per status type present, and the status columns taken from
 * the bitmasks. samplesPerBlock sizes the text channel's sample requests from that layout.
 */
#include "recorder/oscconfig.h"

#include "common/codec.h"
#include "common/numbers.h"
#include "common/xmldocument.h"

#include <QHash>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// A root's items (attributes, then child elements with their text), each
// with its name, in document order; none when the reply does not parse.
QList<QPair<QString, QString>> rootItems(const QString &reply)
{
    XmlDocument document;
    // The declaration is prepended because replies come without one. A parse failure yields an
    // empty list, which callers count as zero items read.
    if (!document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply))
        return {};
    QList<QPair<QString, QString>> out;
    for (const XmlItem &item : document.root().items())
        out.append({item.name, item.isAttribute ? item.value : item.node.text()});
    return out;
}

quint32 toUnsigned(const QString &text)
{
    const qint64 v = numbers::parseInt(text);
    // A negative value or one above 32 bits becomes 0 rather than wrapping.
    return v < 0 || v > 0xFFFFFFFFLL ? 0 : quint32(v);
}

// A status channel's factor: a decimal number cut to its whole part; one no
// 64-bit whole number holds (no device sends it) is 0, as a text that is not a number.
QString wholePart(const QString &text)
{
    const double whole = std::trunc(numbers::parseDouble(text));
    return std::isfinite(whole) && std::fabs(whole) < 9.2e18 ? QString::number(qint64(whole)) : QStringLiteral("0");
}

quint16 reg(const QByteArray &data, int index)
{
    // index counts two-byte registers, high byte first; the caller has checked that data holds the
    // register.
    return quint16(uchar(data.at(2 * index)) << 8 | uchar(data.at(2 * index + 1)));
}

quint32 reg32(const QByteArray &data, int index)
{
    // The high word comes first: registers 0x1234 and 0x5678 give 0x12345678.
    return quint32(reg(data, index)) << 16 | reg(data, index + 1);
}

// Windows-1251 text of count bytes from register first, up to its first zero byte.
QString registerText(const QByteArray &data, int first, int count)
{
    // count is in bytes, not registers: 18 bytes from register 1 span registers 1 to 9.
    QByteArray raw = data.mid(2 * first, count);
    const qsizetype zero = raw.indexOf('\0');
    if (zero >= 0)
        raw.truncate(zero);
    return cp1251::decode(raw);
}

// A float as the device's tools print it: ten significant digits, six decimals.
QString floatText(float value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Going through ten significant digits formats 0.1f from 0.1 rather than from its double value
    // 0.100000001490116. Magnitudes from 1e10 up use the general format instead of six decimals.
    const double tenDigits = QString::number(double(value), 'g', 10).toDouble();
    return std::fabs(tenDigits) < 1e10 ? numbers::formatFixed(tenDigits, 6) : numbers::format(tenDigits);
}

} // namespace

int TOscCfg::count(int type) const
{
    int n = 0;
    for (const TChCfg &c : channels)
        n += c.Type == type ? 1 : 0;
    return n;
}

int TOscCfg::bytesPerSample() const
{
    // Three analog channels plus a discrete and a protection channel give 6 + 2 + 2 = 10 bytes. A
    // status word counts once however many channels share it.
    return 2 * count(AnalogChannel) + (hasWord(DiscreteChannel) ? 2 : 0) + (hasWord(ProtectionChannel) ? 2 : 0);
}

QList<int> TOscCfg::analogChannels() const
{
    QList<int> out;
    for (int i = 0; i < channels.size(); ++i)
        if (channels[i].Type == AnalogChannel)
            out.append(i);
    return out;
}

QList<DigitalColumn> TOscCfg::digitalColumns() const
{
    QList<DigitalColumn> out;
    // Discrete comes before protection, the order of the words within a sample.
    for (const int word : {int(DiscreteChannel), int(ProtectionChannel)}) {
        if (!hasWord(word))
            continue;
        QList<int> named;
        for (int i = 0; i < channels.size(); ++i)
            if (channels[i].Type == word)
                named.append(i);
        const quint32 mask = word == DiscreteChannel ? discBitmask : protectBitmask;
        int k = 0;
        // Only bits 0..15 are read, although the masks hold 32 bits.
        for (int bit = 0; bit < 16; ++bit)
            if (mask & (1u << bit)) {
                // With discBitmask 0b1011 and two discrete channels, bits 0, 1 and 3 are named by
                // the first channel, the second and none (-1). Surplus named channels get no
                // column.
                out.append({word, bit, k < named.size() ? named[k] : -1});
                ++k;
            }
    }
    return out;
}

QString TOscCfg::columnName(const DigitalColumn &column) const
{
    // Any index outside the list, -1 included, falls back to a label built from the word type and
    // bit number.
    if (column.channel >= 0 && column.channel < channels.size())
        return channels[column.channel].Desc;
    return (column.word == DiscreteChannel ? QStringLiteral("Дискретный вход, бит ")
                                           : QStringLiteral("Сигнал защиты, бит ")) + QString::number(column.bit);
}

QString checkRecordConfig(const TOscCfg &cfg)
{
    // The checks run in this order and only the first failure is reported. channelsQTY is bounded
    // here before acceptConfig sizes the channel list with it.
    if (cfg.channelsQTY == 0)
        return QStringLiteral("Ошибка! Количество измеряемых каналов = 0");
    if (cfg.channelsQTY < 0 || cfg.channelsQTY > recorderlimits::kMaxChannels)
        return QStringLiteral("Ошибка! Количество измеряемых каналов = %1").arg(cfg.channelsQTY);
    if (cfg.smplFreq <= 0)
        return QStringLiteral("Ошибка! Частота дискретизации = %1").arg(cfg.smplFreq);
    // smplQTY is unsigned, so only zero and the upper bound need refusing.
    if (cfg.smplQTY == 0 || cfg.smplQTY > recorderlimits::kMaxSamples)
        return QStringLiteral("Ошибка! Количество выборок = %1").arg(cfg.smplQTY);
    if (cfg.issueTimeMs < 0 || cfg.issueTimeMs > 999 || cfg.firstSmplTimeMs < 0 || cfg.firstSmplTimeMs > 999)
        return QStringLiteral("Ошибка! Миллисекунды времени осциллограммы вне пределов 0..999");
    return {};
}

bool parseRecordConfig(const QString &reply, TOscCfg *cfg)
{
    using Field = std::function<void(const QString &)>;
    // Each known item name maps to its setter; items with other names are ignored.
    const QHash<QString, Field> fields = {
        {QStringLiteral("channelsQTY"), [&](const QString &v) { cfg->channelsQTY = int(numbers::parseInt(v)); }},
        {QStringLiteral("lineFreq"), [&](const QString &v) { cfg->lineFreq = int(numbers::parseInt(v)); }},
        {QStringLiteral("smplFreq"), [&](const QString &v) { cfg->smplFreq = int(numbers::parseInt(v)); }},
        {QStringLiteral("smplQTY"), [&](const QString &v) { cfg->smplQTY = toUnsigned(v); }},
        {QStringLiteral("firstSmplTime"), [&](const QString &v) { cfg->firstSmplTime = toUnsigned(v); }},
        {QStringLiteral("firstSmplTimeMs"), [&](const QString &v) { cfg->firstSmplTimeMs = int(numbers::parseInt(v)); }},
        {QStringLiteral("issueTime"), [&](const QString &v) { cfg->issueTime = toUnsigned(v); }},
        {QStringLiteral("issueTimeMs"), [&](const QString &v) { cfg->issueTimeMs = int(numbers::parseInt(v)); }},
        {QStringLiteral("discBitmask"), [&](const QString &v) { cfg->discBitmask = toUnsigned(v); }},
        {QStringLiteral("protectBitmask"), [&](const QString &v) { cfg->protectBitmask = toUnsigned(v); }},
    };
    int read = 0;
    for (const auto &[name, value] : rootItems(reply)) {
        const auto field = fields.constFind(name);
        if (field != fields.constEnd()) {
            (*field)(value);
            // Every matched item counts, a repeated name each time it appears.
            ++read;
        }
    }
    return read == 10;
}

bool parseChannelInfo(const QString &reply, TChCfg *channel, int *unknownType)
{
    *unknownType = 0;
    const QHash<QString, QString TChCfg::*> texts = {
        {QStringLiteral("Desc"), &TChCfg::Desc},     {QStringLiteral("ValueDesc"), &TChCfg::ValueDesc},
        {QStringLiteral("Mull"), &TChCfg::Mull},     {QStringLiteral("Offset"), &TChCfg::Offset},
        {QStringLiteral("Delay"), &TChCfg::Delay},   {QStringLiteral("Min"), &TChCfg::Min},
        {QStringLiteral("Max"), &TChCfg::Max},
    };
    int read = 0;
    for (const auto &[name, value] : rootItems(reply)) {
        if (name == QLatin1String("Type")) {
            // A Type outside 1..3 stops reading at once. A Type of 0 is reported as -1, so a
            // caller testing for nonzero still reports it.
            channel->Type = int(numbers::parseInt(value));
            if (channel->Type < AnalogChannel || channel->Type > ProtectionChannel) {
                *unknownType = channel->Type == 0 ? -1 : channel->Type;
                return false;
            }
            ++read;
        } else if (const auto text = texts.constFind(name); text != texts.constEnd()) {
            channel->*(*text) = value;
            ++read;
        }
    }
    // Failure comes from fewer than five matched items, or from no Type item at all (Type stays
    // 0). In both cases *unknownType stays 0.
    if (read <= 4 || channel->Type == 0)
        return false;
    if (channel->Type != AnalogChannel) {
        // Status channels keep only the whole part of these texts: "2.7" becomes "2", and a
        // non-number becomes "0".
        channel->Mull = wholePart(channel->Mull);
        channel->Offset = wholePart(channel->Offset);
        channel->Delay = wholePart(channel->Delay);
    }
    return true;
}

void decodeModbusRecordConfig(const QByteArray &data, TOscCfg *cfg)
{
    // Short data leaves cfg unchanged. Registers 2 to 10 are never read.
    if (data.size() < 48)
        return;
    cfg->smplQTY = reg32(data, 0);
    cfg->issueTime = reg32(data, 11);
    cfg->issueTimeMs = reg(data, 13);
    cfg->firstSmplTime = reg32(data, 14);
    cfg->firstSmplTimeMs = reg(data, 16);
    cfg->channelsQTY = reg(data, 17);
    cfg->lineFreq = reg(data, 18);
    cfg->smplFreq = reg(data, 19);
    cfg->discBitmask = reg32(data, 20);
    cfg->protectBitmask = reg32(data, 22);
}

bool decodeModbusChannel(const QByteArray &data, TChCfg *channel)
{
    if (data.size() < 32)
        return false;
    // Register 0 is the type. The description and unit texts follow in registers 1..9 and 10..11.
    const int type = reg(data, 0);
    if (type < AnalogChannel || type > ProtectionChannel)
        return false;
    channel->Type = type;
    channel->Desc = registerText(data, 1, 18);
    channel->ValueDesc = registerText(data, 10, 4);
    const quint32 bits = reg32(data, 12);
    if (type == AnalogChannel) {
        float f;
        // For analog channels, registers 12 and 13 hold the float's bits and are copied bit for
        // bit. Status channels read them as a signed 32-bit integer.
        std::memcpy(&f, &bits, sizeof f);
        channel->Mull = floatText(f);
    } else {
        channel->Mull = QString::number(qint32(bits));
    }
    // This area has no offset or delay, so values from an earlier channel must not survive.
    channel->Offset.clear();
    channel->Delay.clear();
    // Min and Max, in registers 14 and 15, are signed 16-bit values.
    channel->Min = QString::number(qint16(reg(data, 14)));
    channel->Max = QString::number(qint16(reg(data, 15)));
    return true;
}

int samplesPerBlock(int bytesPerSample)
{
    if (bytesPerSample < 1)
        return 1;
    // This is half-even rounding of 300 / bytes. 10 bytes give 30, 8 give 37.5 → 38, and 24 give
    // 12.5 → 12. 600 bytes or more round to 0 and become 1.
    return qMax(1, int(numbers::roundHalfEven(double(recorderlimits::kBlockBytes) / bytesPerSample)));
}
