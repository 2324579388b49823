/*
 * Collects a record's samples. reset takes the layout from a TOscCfg. appendBlock (little-endian
 * text-channel blocks) or appendRegisters (one big-endian Modbus sample) then fill the analog and
 * status lists. sampleblock checks a text reply's length, line feed and CRC before its samples are
 * taken.
 */
#include "recorder/recorddata.h"

void RecordData::reset(const TOscCfg &cfg)
{
    m_analog = cfg.count(AnalogChannel);
    m_hasDisc = cfg.hasWord(DiscreteChannel);
    m_hasProt = cfg.hasWord(ProtectionChannel);
    m_count = 0;
    m_values.clear();
    m_disc.clear();
    m_prot.clear();
}

bool RecordData::appendBlock(const QByteArray &samples)
{
    // This equals TOscCfg::bytesPerSample for the description given to reset.
    const int size = 2 * m_analog + (m_hasDisc ? 2 : 0) + (m_hasProt ? 2 : 0);
    // A zero-byte layout is refused. An empty block with a nonzero layout is accepted and adds
    // nothing.
    if (size == 0 || samples.size() % size != 0)
        return false;
    const auto le = [&](qsizetype at) { return quint16(uchar(samples[at]) | uchar(samples[at + 1]) << 8); };
    for (qsizetype at = 0; at < samples.size(); at += size) {
        qsizetype p = at;
        for (int a = 0; a < m_analog; ++a, p += 2)
            m_values.append(qint16(le(p)));
        if (m_hasDisc) {
            m_disc.append(le(p));
            p += 2;
        }
        if (m_hasProt)
            m_prot.append(le(p));
        ++m_count;
    }
    return true;
}

bool RecordData::appendRegisters(const QByteArray &data)
{
    if (data.size() < 42 || m_analog > recorderlimits::kMaxModbusAnalog)
        return false;
    // Register 0 holds the status and is skipped. Analog values come from registers 1 on, the
    // discrete word from 18 and the protection word from 20.
    const auto be = [&](int reg) { return quint16(uchar(data[2 * reg]) << 8 | uchar(data[2 * reg + 1])); };
    for (int a = 0; a < m_analog; ++a)
        m_values.append(qint16(be(1 + a)));
    if (m_hasDisc)
        m_disc.append(be(18));
    if (m_hasProt)
        m_prot.append(be(20));
    ++m_count;
    return true;
}

qint64 RecordData::timeOffset(qint64 n, int smplFreq)
{
    // Integer division truncates: sample 3 at 3000 Hz gives 2 000 000 / 3000 = 666 µs, and n = 1
    // gives 0.
    return smplFreq > 0 ? (n - 1) * 1'000'000 / smplFreq : 0;
}

namespace sampleblock {

quint16 crc(const char *data, qsizetype size)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint16(uchar(data[i])) << 8;
        // The CRC is computed MSB first with polynomial 0x1021, starting at 0xFFFF and with no
        // final xor.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? quint16(crc << 1 ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

Verdict check(const QByteArray &reply, int samples, int bytesPerSample)
{
    const qsizetype data = qsizetype(samples) * bytesPerSample;
    // The checksum follows the data, low byte first, then the line feed, so the length is data +
    // 3.
    if (reply.size() == data + 3 && reply.endsWith('\n')) {
        const quint16 sent = quint16(uchar(reply[data]) | uchar(reply[data + 1]) << 8);
        if (sent == crc(reply.constData(), data))
            return Verdict::Good;
    }
    // The five bytes before the final line feed must read "Error".
    if (reply.size() >= 6 && reply.endsWith('\n') && reply.sliced(reply.size() - 6, 5) == "Error")
        return Verdict::DeviceError;
    if (reply == "Busy\n" || reply == "Busy\r\n")
        return Verdict::Busy;
    return Verdict::Bad;
}

} // namespace sampleblock
