#pragma once
// The signal recorder: records made by a generator (pre-fault, fault and
// post-fault waveforms of a line feeder), listed, described channel by
// channel and read in sample blocks over the text protocol, or sample by
// sample through the Modbus command and data areas.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct ChannelSpec
{
    enum Type { Analog = 1, Discrete = 2, Protection = 3 };
    int type = Analog;
    QString name;
    QString unit;
    double mull = 0.01;   // physical value per count
    QString kind;         // analog: "current", "voltage" or "residual"
    int phase = 0;        // analog: 0, 1, 2 for A, B, C
    double nominal = 1;   // analog: RMS before the fault
    int bit = 0;          // discrete and protection: bit of the word
};

struct RecordSpec
{
    uint32_t sec = 0;     // trigger time, device time
    uint16_t ms = 0;
    QString reason;
    int samples = 100;
    int rate = 1000;      // samples a second
    int faultPhase = 0;
    double faultFrom = 0.3, faultTo = 0.6; // parts of the record
};

class Recorder
{
public:
    // Analog channels first, then discrete and protection channels by bit.
    void setChannels(const QList<ChannelSpec> &channels);
    void add(const RecordSpec &record);
    const QList<RecordSpec> &records() const { return m_records; }
    void clear();

    void setBusy(int count) { m_busy = count; }
    bool takeBusy();                      // true while "Busy" is to be answered
    void setErrorRecord(int listNumber) { m_errorRecord = listNumber; }

    // Text protocol.
    QString listReply() const;
    std::optional<QString> selectReply(uint32_t sec, uint32_t ms);
    std::optional<QString> channelReply(int channel) const;
    QByteArray samplesReply(int first, int count) const;

    // Modbus areas: holding 0xFF80-0xFF89, input 0xFE00-0xFE3E.
    static bool ownsHolding(int address) { return address >= 0xFF80 && address <= 0xFF89; }
    static bool ownsInput(int address) { return address >= 0xFE00 && address <= 0xFE3E; }
    uint16_t readHolding(int address) const { return m_holding[address - 0xFF80]; }
    void writeHolding(int address, const QList<uint16_t> &values, uint32_t nowSec, uint16_t nowMs);
    uint16_t readInput(int address) const;

    // A record triggered now ("REGSTART" or the Modbus start command).
    void start(uint32_t sec, uint16_t ms);

    // Sample values, generated from the record's parameters.
    int16_t analog(const RecordSpec &r, const ChannelSpec &c, int n) const;
    uint16_t word(const RecordSpec &r, int type, int n) const;

private:
    int find(uint32_t sec, uint32_t ms) const;
    uint32_t bitmask(int type) const;
    int analogCount() const;
    int bytesPerSample() const;
    bool errorAt(int record, int sample) const;

    QList<ChannelSpec> m_channels;
    QList<RecordSpec> m_records;
    int m_current = -1;          // record chosen for description and samples
    int m_listCursor = 0;
    int m_channel = 0;
    int m_sample = -1;           // sample shown in the data area
    uint32_t m_sampleCursor = 0;
    uint16_t m_status = 0;
    uint16_t m_holding[10] = {};
    int m_busy = 0;
    int m_errorRecord = 0;
};
