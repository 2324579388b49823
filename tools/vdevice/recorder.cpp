/*
 * Keeps the recorder's records, sorted by trigger time, and its channels, and generates each
 * sample on demand from a record's parameters rather than storing waveforms. The text path picks a
 * record with selectReply, then reads channel descriptions and CRC-checked sample blocks. The
 * Modbus path does the same through writeHolding, whose commands move m_current, the channel index
 * and a sample cursor, and through readInput, which shows the chosen record, channel and sample.
 * Both paths share m_current, and the error record breaks off sample reading in both.
 */
#include "recorder.h"

#include "crc.h"
#include "xmlutil.h"
#include "common/codec.h"
#include "common/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Matches the lineFreq and line-frequency register values of 50 given to readers.
constexpr double kLineHz = 50.0;

// Two characters a register, the first in the high byte, zero padded.
uint16_t textRegister(const QString &text, int bytes, int reg)
{
    // The text is truncated to the given byte count, then zero-padded to two bytes more. For
    // example, "Ab" with 4 bytes gives register 0 = 0x4162 and register 1 = 0.
    QByteArray b = cp1251::encode(text).left(bytes);
    b.append(bytes + 2 - b.size(), '\0');
    return uint16_t(uint8_t(b[2 * reg]) << 8 | uint8_t(b[2 * reg + 1]));
}

void appendLe(QByteArray &out, uint16_t v)
{
    // Low byte first, as the sample blocks and their CRC are sent.
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

} // namespace

void Recorder::add(const RecordSpec &record)
{
    m_records.append(record);
    // The key puts sec above the 16-bit ms, so records sort by trigger time. The sort is stable,
    // so records with equal times keep their insertion order. List numbers are positions in this
    // order.
    std::stable_sort(m_records.begin(), m_records.end(), [](const RecordSpec &a, const RecordSpec &b) {
        return (uint64_t(a.sec) << 16 | a.ms) < (uint64_t(b.sec) << 16 | b.ms);
    });
}

void Recorder::setChannels(const QList<ChannelSpec> &channels)
{
    m_channels = channels;
    std::stable_sort(m_channels.begin(), m_channels.end(), [](const ChannelSpec &a, const ChannelSpec &b) {
        // Types sort as analog, discrete, protection. Analog channels keep their given order, and
        // discrete and protection channels are ordered by bit.
        return a.type != b.type ? a.type < b.type : (a.type != ChannelSpec::Analog && a.bit < b.bit);
    });
}

void Recorder::clear()
{
    m_records.clear();
    // The channel index and the sample shown in the data area are left as they are.
    m_current = -1;
    m_listCursor = 0;
}

bool Recorder::takeBusy()
{
    // Each call while the count is positive uses up one "Busy" answer.
    if (m_busy <= 0)
        return false;
    --m_busy;
    return true;
}

int Recorder::find(uint32_t sec, uint32_t ms) const
{
    for (int i = 0; i < m_records.size(); ++i)
        if (m_records[i].sec == sec && m_records[i].ms == ms)
            return i;
    return -1;
}

uint32_t Recorder::bitmask(int type) const
{
    uint32_t mask = 0;
    for (const ChannelSpec &c : m_channels)
        if (c.type == type)
            mask |= 1u << (c.bit & 15);
    return mask;
}

int Recorder::analogCount() const
{
    return int(std::count_if(m_channels.begin(), m_channels.end(),
                             [](const ChannelSpec &c) { return c.type == ChannelSpec::Analog; }));
}

int Recorder::bytesPerSample() const
{
    // For example, four analog channels plus discrete and protection words give 8 + 2 + 2 = 12
    // bytes.
    return 2 * analogCount() + (bitmask(ChannelSpec::Discrete) ? 2 : 0) + (bitmask(ChannelSpec::Protection) ? 2 : 0);
}

bool Recorder::errorAt(int record, int sample) const
{
    // The record index is 0-based and the error setting is 1-based. Reading fails from sample
    // min(10, samples/2) on: sample 10 of a 100-sample record, or sample 4 of an 8-sample one.
    return m_errorRecord == record + 1 && sample >= qMin(10, m_records[record].samples / 2);
}

QString Recorder::listReply() const
{
    if (m_records.isEmpty())
        return QStringLiteral("<RECLIST/>");
    QString out = QStringLiteral("<RECLIST>");
    for (const RecordSpec &r : m_records)
        out += QStringLiteral("<T>%1</T><M>%2</M><L>%3</L>").arg(r.sec).arg(r.ms).arg(xmlutil::escape(r.reason));
    return out + QStringLiteral("</RECLIST>");
}

// The first sample lies the pre-fault part of the record before the trigger.
static int64_t firstSampleMs(const RecordSpec &r)
{
    // For example, trigger 100 s 500 ms, faultFrom 0.3, 100 samples at 1000 a second gives 30 ms
    // earlier, 100470 ms.
    return int64_t(r.sec) * 1000 + r.ms - int64_t(std::llround(r.faultFrom * r.samples * 1000.0 / r.rate));
}

std::optional<QString> Recorder::selectReply(uint32_t sec, uint32_t ms)
{
    // A failed selection also clears the current record.
    m_current = find(sec, ms);
    if (m_current < 0)
        return std::nullopt;
    const RecordSpec &r = m_records[m_current];
    const int64_t first = firstSampleMs(r);
    return QStringLiteral("<RECCFG channelsQTY=\"%1\" lineFreq=\"50\" smplFreq=\"%2\" smplQTY=\"%3\" "
                          "firstSmplTime=\"%4\" firstSmplTimeMs=\"%5\" issueTime=\"%6\" issueTimeMs=\"%7\" "
                          "discBitmask=\"%8\" protectBitmask=\"%9\"/>")
        .arg(m_channels.size()).arg(r.rate).arg(r.samples)
        .arg(first / 1000).arg(first % 1000).arg(r.sec).arg(r.ms)
        .arg(bitmask(ChannelSpec::Discrete)).arg(bitmask(ChannelSpec::Protection));
}

std::optional<QString> Recorder::channelReply(int channel) const
{
    if (m_current < 0 || channel < 0 || channel >= m_channels.size())
        return std::nullopt;
    const ChannelSpec &c = m_channels[channel];
    const bool analog = c.type == ChannelSpec::Analog;
    return QStringLiteral("<CHANNEL Type=\"%1\" Desc=\"%2\" ValueDesc=\"%3\" Mull=\"%4\" Offset=\"0\" Delay=\"0\" "
                          "Min=\"%5\" Max=\"%6\"/>")
        .arg(c.type).arg(xmlutil::escape(c.name), xmlutil::escape(c.unit))
        .arg(analog ? numbers::format(c.mull) : QStringLiteral("0"))
        .arg(analog ? -32768 : 0).arg(analog ? 32767 : 1);
}

// A block of samples, its CRC-16/CCITT-FALSE (low byte first) and a line
// feed; "Error" when the record breaks off.
QByteArray Recorder::samplesReply(int first, int count) const
{
    // Also rejects a start past the record's end. A count running past the end is clipped below.
    if (m_current < 0 || first < 0 || count < 1 || first >= m_records[m_current].samples)
        return QByteArrayLiteral("ERROR\n");
    const RecordSpec &r = m_records[m_current];
    // In the error record only the block starting at sample 0 is served, and any later block
    // breaks off.
    if (m_errorRecord == m_current + 1 && first > 0)
        return QByteArrayLiteral("Error\n");
    const int last = qMin(r.samples, first + count);
    // Each sample holds the analog values in channel order, then the discrete word, then the
    // protection word.
    const bool disc = bitmask(ChannelSpec::Discrete), prot = bitmask(ChannelSpec::Protection);
    QByteArray out;
    // Two CRC bytes and the line feed follow the samples.
    out.reserve((last - first) * bytesPerSample() + 3);
    for (int n = first; n < last; ++n) {
        for (const ChannelSpec &c : m_channels)
            if (c.type == ChannelSpec::Analog)
                appendLe(out, uint16_t(analog(r, c, n)));
        if (disc)
            appendLe(out, word(r, ChannelSpec::Discrete, n));
        if (prot)
            appendLe(out, word(r, ChannelSpec::Protection, n));
    }
    // The checksum covers the sample bytes only.
    appendLe(out, crc::ccittFalse(out));
    return out + '\n';
}

void Recorder::start(uint32_t sec, uint16_t ms)
{
    RecordSpec r;
    r.sec = sec;
    r.ms = ms;
    r.reason = QStringLiteral("Пуск по команде");
    r.samples = 1000;
    // Successive records fault phases A, B, C in turn. With the default rate, 1000 samples make
    // one second.
    r.faultPhase = int(m_records.size() % 3);
    add(r);
}

int16_t Recorder::analog(const RecordSpec &r, const ChannelSpec &c, int n) const
{
    // With 100 samples and 0.3/0.6 this gives 30 and 60. Samples 30 to 59 are in the fault, and
    // from 60 on the breaker has tripped.
    const int from = int(r.faultFrom * r.samples), to = int(r.faultTo * r.samples);
    const bool fault = n >= from && n < to, tripped = n >= to;
    // For example, at 1000 samples a second, sample 5 is at π/2. Each phase is shifted by a
    // further -120°.
    const double wt = 2 * kPi * kLineHz * n / r.rate;
    auto phaseValue = [&](const QString &kind, int phase) {
        const double shift = -2 * kPi / 3 * phase;
        const bool hit = fault && phase == r.faultPhase;
        if (kind == QLatin1String("voltage"))
            return c.nominal * std::sqrt(2.0) * (hit ? 0.3 : 1.0) * std::sin(wt + shift);
        if (tripped)
            return 0.0;
        const double lag = (hit ? 75.0 : 30.0) * kPi / 180;
        // Currents lag by 30°, and the faulted phase carries eight times nominal at 75° lag. All
        // currents are zero after the trip.
        return c.nominal * std::sqrt(2.0) * (hit ? 8.0 : 1.0) * std::sin(wt + shift - lag);
    };
    double v = 0;
    if (c.kind == QLatin1String("residual"))
        v = phaseValue(QStringLiteral("current"), 0) + phaseValue(QStringLiteral("current"), 1) +
            phaseValue(QStringLiteral("current"), 2);
    else
        v = phaseValue(c.kind, c.phase);
    // A little deterministic noise, so that repeated downloads compare equal.
    const uint32_t h = uint32_t(n) * 2654435761u ^ uint32_t(c.phase * 40503 + c.kind.size());
    // h % 2001 maps to -1..1, so the noise stays within ±0.3% of nominal.
    v += c.nominal * 0.003 * (double(h % 2001) / 1000.0 - 1.0);
    // A multiplier of zero or less counts as 1. For example, nominal 100 and mull 0.01 give a peak
    // of 14142 counts, and eight times that clamps to 32767.
    const double counts = std::round(v / (c.mull > 0 ? c.mull : 1));
    return int16_t(qBound(-32768.0, counts, 32767.0));
}

uint16_t Recorder::word(const RecordSpec &r, int type, int n) const
{
    const int from = int(r.faultFrom * r.samples), to = int(r.faultTo * r.samples);
    const bool fault = n >= from && n < to;
    uint16_t w = 0;
    if (type == ChannelSpec::Discrete) {
        w |= n < to ? 1 : 0;        // bit 0: breaker closed until the trip
        w |= fault ? 2 : 0;         // bit 1: external start input
    } else {
        w |= fault ? 1 : 0;                               // bit 0: pick-up
        // The trip bit starts 70% into the fault: from 30 to 60 it is set for samples 51 to 59.
        w |= fault && n >= from + (to - from) * 7 / 10 ? 2 : 0; // bit 1: trip
    }
    // Bits with no configured channel always read zero.
    return w & uint16_t(bitmask(type));
}

void Recorder::writeHolding(int address, const QList<uint16_t> &values, uint32_t nowSec, uint16_t nowMs)
{
    // Values are stored only while the addresses stay inside the holding area. All values are
    // stored before any command runs, so one write can carry parameters and a command together.
    for (int k = 0; k < values.size() && ownsHolding(address + k); ++k)
        m_holding[address - 0xFF80 + k] = values[k];
    auto touches = [&](int reg) { return reg >= address && reg < address + values.size(); };
    auto busy = [&] {
        if (!takeBusy())
            return false;
        m_status = 1;
        return true;
    };
    if (touches(0xFF83) && !busy()) {
        // A write starting at 0xFF80 selects by the time in registers 0-2, where all zeros means
        // the first record and resets the list cursor. A write touching 0xFF83 without starting
        // there steps to the next record in the list.
        if (address == 0xFF80) {
            const uint32_t sec = uint32_t(m_holding[0]) << 16 | m_holding[1];
            if (sec == 0 && m_holding[2] == 0)
                m_current = m_listCursor = 0;
            else
                m_current = find(sec, m_holding[2]);
        } else {
            m_current = ++m_listCursor;
        }
        if (m_current >= m_records.size())
            m_current = -1;
        // Status 0 means done, 1 busy, 2 record broken off and 3 no record or no more samples.
        m_status = m_current < 0 ? 3 : 0;
    }
    if (touches(0xFF84))
        m_channel = m_holding[4];
    if (touches(0xFF85)) {
        // A new cursor hides the data area until the next step command.
        m_sampleCursor = uint32_t(m_holding[5]) << 16 | m_holding[6];
        m_sample = -1;
    }
    if (touches(0xFF87) && m_holding[7] == 1) {
        if (m_current < 0 || int(m_sampleCursor) >= m_records[m_current].samples)
            m_status = 3;
        else if (errorAt(m_current, int(m_sampleCursor)))
            m_status = 2;
        else {
            // Shows the sample at the cursor and moves the cursor on by one.
            m_sample = int(m_sampleCursor++);
            m_status = 0;
        }
    }
    if (touches(0xFF88) && m_holding[8] == 1 && !busy()) {
        start(nowSec, nowMs);
        m_status = 0;
    }
    if (touches(0xFF89) && m_holding[9] == 1 && !busy()) {
        clear();
        m_status = 0;
    }
}

uint16_t Recorder::readInput(int address) const
{
    const int k = address - 0xFE00;
    // The status is readable even with no record chosen.
    if (k == 42)
        return m_status;
    if (m_current < 0)
        return 0;
    const RecordSpec &r = m_records[m_current];
    const int64_t first = firstSampleMs(r);
    if (k < 24) {
        const uint32_t regs[24] = {uint32_t(r.samples) >> 16, uint32_t(r.samples) & 0xFFFF,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   r.sec >> 16, r.sec & 0xFFFF, r.ms,
                                   uint32_t(first / 1000) >> 16, uint32_t(first / 1000) & 0xFFFF,
                                   uint32_t(first % 1000), uint32_t(m_channels.size()), 50, uint32_t(r.rate),
                                   bitmask(ChannelSpec::Discrete) >> 16, bitmask(ChannelSpec::Discrete) & 0xFFFF,
                                   bitmask(ChannelSpec::Protection) >> 16, bitmask(ChannelSpec::Protection) & 0xFFFF};
        // Registers 0-1 hold the sample count, 2-10 the reason text, 11-13 the trigger time, 14-16
        // the first sample time, 17 the channel count, 18 the line frequency, 19 the rate, and
        // 20-23 the two bitmasks.
        return k >= 2 && k <= 10 ? textRegister(r.reason, 18, k - 2) : uint16_t(regs[k]);
    }
    if (k < 40) {
        if (m_channel >= m_channels.size())
            return 0;
        const ChannelSpec &c = m_channels[m_channel];
        // Offsets give the type at 0, name at 1-9, unit at 10-11, float multiplier at 12-13 (high
        // word first), and minimum and maximum at 14-15.
        const int j = k - 24;
        if (j == 0)
            return uint16_t(c.type);
        if (j <= 9)
            return textRegister(c.name, 18, j - 1);
        if (j <= 11)
            return textRegister(c.unit, 4, j - 10);
        uint32_t mull = 0; // status channels: no multiplier
        if (c.type == ChannelSpec::Analog) {
            const float f = float(c.mull);
            std::memcpy(&mull, &f, 4);
        }
        const bool analog = c.type == ChannelSpec::Analog;
        const uint16_t rest[4] = {uint16_t(mull >> 16), uint16_t(mull & 0xFFFF), uint16_t(analog ? -32768 : 0),
                                  uint16_t(analog ? 32767 : 1)};
        return rest[j - 12];
    }
    // Registers 40, 41 and every data register read zero until a step command has shown a sample.
    if (m_sample < 0 || k < 43)
        return 0;
    if (k <= 59) {
        int a = k - 43;
        for (const ChannelSpec &c : m_channels)
            if (c.type == ChannelSpec::Analog && a-- == 0)
                return uint16_t(analog(r, c, m_sample));
        return 0;
    }
    if (k == 60)
        return word(r, ChannelSpec::Discrete, m_sample);
    // The discrete word is at 60 and the protection word at 62. Register 61 reads zero.
    return k == 62 ? word(r, ChannelSpec::Protection, m_sample) : 0;
}
