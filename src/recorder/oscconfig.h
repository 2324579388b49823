#pragma once
// The description of a disturbance record as the device gives it: the record
// (TOscCfg) and its channels (TChCfg), read from the text replies or from the
// Modbus data area, checked before any sample is asked for.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

enum ChannelType : int { AnalogChannel = 1, DiscreteChannel = 2, ProtectionChannel = 3 };

struct TChCfg
{
    int Type = 0;
    // Texts as they go into the configuration file.
    QString Desc, ValueDesc, Mull, Offset, Delay, Min, Max;
};

// A recorded status bit: its word, its bit and the channel that names it
// (-1 when the device recorded the bit without describing a channel for it).
struct DigitalColumn
{
    int word = DiscreteChannel; // DiscreteChannel or ProtectionChannel
    int bit = 0;
    int channel = -1;
};

struct TOscCfg
{
    int channelsQTY = 0;
    int lineFreq = 0;
    int smplFreq = 0;
    quint32 smplQTY = 0;
    quint32 firstSmplTime = 0;
    int firstSmplTimeMs = 0;
    quint32 issueTime = 0;
    int issueTimeMs = 0;
    quint32 discBitmask = 0;
    quint32 protectBitmask = 0;
    QList<TChCfg> channels;

    int count(int type) const;
    bool hasWord(int type) const { return count(type) > 0; }
    // Analog values, then the discrete word, then the protection word: two bytes each.
    int bytesPerSample() const;
    // Indexes of the analog channels, in channel order.
    QList<int> analogChannels() const;
    // The status columns of the data: the set bits 0..15 of each word that is
    // read, discrete first. The k-th set bit is named by the k-th channel of
    // its type. The configuration file lists exactly these, so that its
    // channel counts agree with the data's columns.
    QList<DigitalColumn> digitalColumns() const;
    QString columnName(const DigitalColumn &column) const;
};

// Bounds beyond which a description is refused rather than trusted.
namespace recorderlimits {
constexpr int kMaxChannels = 256;
constexpr quint32 kMaxSamples = 2'000'000;
constexpr int kMaxModbusAnalog = 17;  // registers 1..17 of the sample area
constexpr int kBlockBytes = 300;      // a samples block holds about this many bytes
constexpr int kBlockRetries = 3;      // every block may be asked for again this often
constexpr int kMaxListEntries = 10000;
} // namespace recorderlimits

// Why a description is refused; empty when it is sound.
QString checkRecordConfig(const TOscCfg &cfg);

// The reply to "GETRECCFG": the ten items of the root. False when it does not
// parse or has not exactly the ten items; the channel list is not sized here.
bool parseRecordConfig(const QString &reply, TOscCfg *cfg);
// The reply to "GETCHANNELINFO": false when fewer than five items were read.
// An unknown Type ends the reading and is reported in *unknownType.
bool parseChannelInfo(const QString &reply, TChCfg *channel, int *unknownType);

// Modbus: the 24 registers of the description (48 data bytes, big-endian).
void decodeModbusRecordConfig(const QByteArray &data, TOscCfg *cfg);
// Modbus: the 16 registers of one channel (32 data bytes). False for an unknown Type.
bool decodeModbusChannel(const QByteArray &data, TChCfg *channel);

// The samples per block: as many as fit in about 300 bytes, at least one.
int samplesPerBlock(int bytesPerSample);
