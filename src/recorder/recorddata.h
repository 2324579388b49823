#pragma once
// The samples of a record as the device sent them: signed analog counts and
// the two status words, kept exact until a file is written. Sample times
// are whole microseconds computed from the sample number, so that long
// records do not drift.
#include "recorder/oscconfig.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class RecordData
{
public:
    // Empties the data and takes the layout of a sample from the description.
    void reset(const TOscCfg &cfg);
    int count() const { return m_count; }
    int analogCount() const { return m_analog; }

    // Text channel: the samples of a block, without its checksum and line
    // feed. False (nothing taken) when it does not hold whole samples.
    bool appendBlock(const QByteArray &samples);
    // Modbus: one sample from the 21 registers of the sample area (42 data bytes).
    bool appendRegisters(const QByteArray &data);

    qint16 analog(int sample, int channel) const { return m_values[sample * m_analog + channel]; }
    quint16 word(int sample, int type) const
    {
        return type == DiscreteChannel ? m_disc.value(sample) : m_prot.value(sample);
    }
    // The microseconds of sample n (from 1) after the first one.
    static qint64 timeOffset(qint64 n, int smplFreq);

private:
    int m_analog = 0;
    bool m_hasDisc = false, m_hasProt = false;
    int m_count = 0;
    QList<qint16> m_values;
    QList<quint16> m_disc, m_prot;
};

// The binary reply to "GETSMPLS": the samples, their CRC-16/CCITT-FALSE (low
// byte first) and a line feed; or a short text instead.
namespace sampleblock {

enum class Verdict { Good, DeviceError, Busy, Bad };

quint16 crc(const char *data, qsizetype size);
// Whether reply is a good block of exactly samples samples of bytesPerSample bytes.
Verdict check(const QByteArray &reply, int samples, int bytesPerSample);
// The reply length of such a block.
inline int replyLength(int samples, int bytesPerSample) { return samples * bytesPerSample + 3; }

} // namespace sampleblock
