#pragma once
// A COMTRADE record read back from disk for viewing: the configuration of any
// revision (1991, 1999, 2013; the configurator's own 1991 layout with its
// five-field status lines included) and its data (ASCII, BINARY, BINARY32,
// FLOAT32). Files come from anywhere (e-mail, other recorders), so nothing in
// them is trusted: counts are bounded before they cost memory, the data must
// hold exactly the samples the configuration announces, and a refusal names
// the file, the line and the reason.
#include "common/inputfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct ComtradeAnalog
{
    QString name, phase, circuit, unit;
    double a = 1, b = 0, skew = 0, min = 0, max = 0;
    double primary = 1, secondary = 1;
    bool primaryValues = true; // "P": a·x + b is a primary value, "S": a secondary one
    QList<double> raw;         // the file's value per sample; NaN where it has none
    double rawMin = 0, rawMax = 0; // the extremes of raw (0 when it has no value)

    // a·x + b of a sample, converted to primary or secondary values.
    double value(int sample, bool primaryWanted) const { return (a * raw[sample] + b) * factor(primaryWanted); }
    // What a·x + b is multiplied by to give primary or secondary values.
    double factor(bool primaryWanted) const;
    // The largest magnitude of the channel's values.
    double peak(bool primaryWanted) const;
};

struct ComtradeDigital
{
    QString name, phase, circuit;
    int normal = 0;
    QByteArray states; // 0 or 1 per sample
};

struct ComtradeRate
{
    double rate = 0;       // samples per second; 0: the timestamps count
    qint64 endSample = 0;  // the last sample (from 1) taken at this rate
};

struct ComtradeRecord
{
    enum DataKind { Ascii, Binary, Binary32, Float32 };

    QString station, device;
    int revision = 1991;
    QList<ComtradeAnalog> analog;
    QList<ComtradeDigital> digital;
    double lineFreq = 0;
    QList<ComtradeRate> rates;
    // Microseconds since 1 January 1970 in the recorder's own time (no zone shift).
    qint64 startUs = 0, triggerUs = 0;
    DataKind dataKind = Ascii;
    double timeMult = 1;
    QList<double> time; // microseconds of each sample after the first

    int samples() const { return int(time.size()); }
    qint64 triggerOffsetUs() const { return triggerUs - startUs; }
    // Milliseconds from the trigger of a sample.
    double msFromTrigger(int sample) const { return (time[sample] - double(triggerOffsetUs())) / 1000.0; }
    // The sample at or just before t (microseconds after the first sample); 0 before the first.
    int sampleAt(double t) const;
    // The sampling rate around a sample (from the rates, else from the timestamps).
    double rateAt(int sample) const;
    // Whether any analog channel's primary and secondary values differ.
    bool hasRatios() const;
};

struct ComtradeLimits
{
    static constexpr qint64 kMaxConfigBytes = qint64(4) << 20;
    static constexpr qint64 kMaxDataBytes = qint64(1) << 30;
    static constexpr int kMaxAnalog = 1024;
    static constexpr int kMaxDigital = 4096;
    static constexpr int kMaxRates = 64;
    static constexpr qint64 kMaxSamples = 20'000'000;
    // What a record keeps in memory: a double per analog value and per sample
    // time, a byte per digital state.
    static constexpr qint64 kMaxKeptBytes = qint64(512) << 20;
};

// Reads a ".CFG" and the ".DAT" beside it (same base name, extension in any
// case). False with *error: "Неверный формат файла:\n" + path + "\n" + why,
// or why the files could not be opened.
bool readComtradeRecord(const QString &cfgPath, ComtradeRecord *out, QString *error);
// The same for a file named in a folder's listing; a name with path parts is refused.
bool readComtradeRecordIn(const QString &folder, const QString &cfgName, ComtradeRecord *out, QString *error);

// The lines of a small text file (UTF-8 when it is valid UTF-8, else
// Windows-1251), without line ends and trailing blank lines; false when it
// cannot be read or is larger than the limit.
inputfile::Status readTextLines(const QString &path, qint64 limit, QStringList *lines);
