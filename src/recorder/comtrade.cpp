/*
 * Builds the three COMTRADE files, configuration (.cfg), samples (.dat) and information (.inf),
 * for one stored record, in either the 1991 or the 2013 revision. For 2013 the samples are ASCII
 * or binary. buildComtrade fetches the digital column list once and hands it to both the
 * configuration writer and the sample writers, so channel counts and order agree. Text fields pass
 * through comtradeField so they cannot break the comma-separated lines. The chosen revision and
 * data type are read from and written to the COMTRADE section of an INI file.
 */
#include "recorder/comtrade.h"

#include "common/codec.h"
#include "common/inifile.h"
#include "common/numbers.h"
#include "recorder/recordtime.h"

#include <QStringList>

namespace {

const QString kEol = QStringLiteral("\r\n");

QString number(const QString &text, const QString &fallback)
{
    // Reformats a parsable number and falls back to the given text otherwise, e.g. an empty
    // multiplier becomes "0".
    bool ok = false;
    const double v = numbers::parseDouble(text, &ok);
    return ok ? numbers::format(v) : fallback;
}

QString line(const QStringList &fields)
{
    // Every configuration line is comma-separated and ends in CR LF.
    return fields.join(QLatin1Char(',')) + kEol;
}

QString header(const RecordToStore &r, const ComtradeFormat &f, int digital)
{
    const int analog = r.data.analogCount();
    QString out = comtradeField(r.station) + QLatin1Char(',') + comtradeField(r.deviceName);
    if (f.revision == ComtradeFormat::Rev2013)
        out += QStringLiteral(",2013");
    out += kEol;
    // The second line gives the total, then the analog and digital counts, e.g. 3 analog and 5
    // digital channels give "8,3A,5D".
    return out + QStringLiteral("%1,%2A,%3D").arg(analog + digital).arg(analog).arg(digital) + kEol;
}

QString analogLines(const RecordToStore &r, const ComtradeFormat &f)
{
    QString out;
    const QList<int> analog = r.cfg.analogChannels();
    for (int i = 0; i < analog.size(); ++i) {
        const TChCfg &c = r.cfg.channels[analog[i]];
        const QString n = QString::number(i + 1);
        if (f.revision == ComtradeFormat::Rev1991) {
            // Revision 1991 copies the channel's configured text as it is, only made safe for
            // commas and line breaks.
            out += line({n, comtradeField(c.Desc), QString(), QString(), comtradeField(c.ValueDesc),
                         comtradeField(c.Mull), comtradeField(c.Offset), comtradeField(c.Delay), comtradeField(c.Min),
                         comtradeField(c.Max)});
            continue;
        }
        // Binary data cannot hold -32768 (it marks a missing value).
        const qint64 low = f.binary ? -32767 : -32768;
        // An empty or out-of-range Min or Max is clamped to [low, 32767]; with binary data a Min
        // of -40000 becomes -32767, with ASCII it becomes -32768.
        const qint64 min = qBound(low, c.Min.isEmpty() ? low : numbers::parseInt(c.Min), qint64(32767));
        const qint64 max = qBound(low, c.Max.isEmpty() ? 32767 : numbers::parseInt(c.Max), qint64(32767));
        out += line({n, comtradeField(c.Desc), QString(), QString(), comtradeField(c.ValueDesc),
                     number(c.Mull, QStringLiteral("0")), number(c.Offset, QStringLiteral("0")),
                     number(c.Delay, QStringLiteral("0")), QString::number(min), QString::number(max),
                     QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("S")});
    }
    return out;
}

QString digitalLines(const RecordToStore &r, const ComtradeFormat &f, const QList<DigitalColumn> &columns)
{
    QString out;
    for (int i = 0; i < columns.size(); ++i) {
        const QString n = QString::number(i + 1);
        const QString name = comtradeField(r.cfg.columnName(columns[i]));
        if (f.revision == ComtradeFormat::Rev2013) {
            // In revision 2013 each digital channel gets normal state 0 and no circuit fields.
            out += line({n, name, QString(), QString(), QStringLiteral("0")});
            continue;
        }
        const int ch = columns[i].channel;
        // A column without a channel (channel < 0) takes the values used in this line from a
        // built-in configuration.
        const TChCfg c = ch >= 0 ? r.cfg.channels[ch] : TChCfg{0, {}, {}, "0", "0", "0", {}, {}};
        out += line({n, name, comtradeField(c.Mull), comtradeField(c.Offset), comtradeField(c.Delay)});
    }
    return out;
}

QString zone(int minutes)
{
    if (minutes == 0)
        return QStringLiteral("0");
    const QString sign = minutes < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const int m = qAbs(minutes);
    // Writes whole hours and adds minutes only when present: 330 gives "+5h30", -60 gives "-1", 45
    // gives "+0h45" and 0 gives "0".
    return sign + QString::number(m / 60) + (m % 60 ? QStringLiteral("h%1").arg(m % 60, 2, 10, QLatin1Char('0')) : QString());
}

QString configuration(const RecordToStore &r, const ComtradeFormat &f, const QList<DigitalColumn> &columns)
{
    const bool rev2013 = f.revision == ComtradeFormat::Rev2013;
    const auto time = rev2013 ? recordtime::comtrade2013 : recordtime::comtrade1991;
    QString out = header(r, f, int(columns.size())) + analogLines(r, f) + digitalLines(r, f, columns);
    // After the channel lines come the line frequency and a single sampling rate, followed by that
    // rate and the sample count.
    out += QString::number(r.cfg.lineFreq) + kEol + QStringLiteral("1") + kEol;
    out += QStringLiteral("%1,%2").arg(r.cfg.smplFreq).arg(r.data.count()) + kEol;
    out += time(r.cfg.firstSmplTime, r.cfg.firstSmplTimeMs) + kEol;
    out += time(r.cfg.issueTime, r.cfg.issueTimeMs) + kEol;
    if (!rev2013)
        return out + QStringLiteral("ASCII") + kEol;
    out += (f.binary ? QStringLiteral("BINARY") : QStringLiteral("ASCII")) + kEol;
    out += QStringLiteral("1") + kEol;
    // The same UTC offset is written for both time-code fields.
    out += zone(f.utcOffsetMinutes) + QLatin1Char(',') + zone(f.utcOffsetMinutes) + kEol;
    return out + QStringLiteral("0,0") + kEol;
}

bool bitOf(const RecordData &data, int sample, const DigitalColumn &column)
{
    // Shifts the column's word right by its bit number and keeps the lowest bit.
    return data.word(sample, column.word) >> column.bit & 1;
}

QByteArray asciiData(const RecordToStore &r, const QList<DigitalColumn> &columns)
{
    const RecordData &d = r.data;
    QByteArray out;
    // Reserves a rough per-sample size estimate so the array is not reallocated at every line.
    out.reserve(qsizetype(d.count()) * (16 + 7 * d.analogCount() + 2 * columns.size()));
    for (int s = 0; s < d.count(); ++s) {
        out += QByteArray::number(s + 1);
        out += ',';
        // Sample numbers count from 1, and the time offset is computed from that number and the
        // sampling frequency.
        out += QByteArray::number(RecordData::timeOffset(s + 1, r.cfg.smplFreq));
        for (int a = 0; a < d.analogCount(); ++a) {
            out += ',';
            out += QByteArray::number(d.analog(s, a));
        }
        for (const DigitalColumn &c : columns)
            out += bitOf(d, s, c) ? ",1" : ",0";
        out += "\r\n";
    }
    return out;
}

void appendLe(QByteArray &out, quint32 value, int bytes)
{
    // Writes the lowest `bytes` bytes of value, least significant first: 0x0102 with 2 bytes gives
    // 02 01.
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
}

QByteArray binaryData(const RecordToStore &r, const QList<DigitalColumn> &columns)
{
    const RecordData &d = r.data;
    // Digital columns are packed 16 per word, rounded up: 20 columns give 2 words.
    const int words = int((columns.size() + 15) / 16);
    QByteArray out;
    out.reserve(qsizetype(d.count()) * (8 + 2 * d.analogCount() + 2 * words));
    for (int s = 0; s < d.count(); ++s) {
        appendLe(out, quint32(s + 1), 4);
        appendLe(out, quint32(RecordData::timeOffset(s + 1, r.cfg.smplFreq)), 4);
        for (int a = 0; a < d.analogCount(); ++a)
            appendLe(out, quint16(qMax<qint16>(d.analog(s, a), -32767)), 2);
        for (int w = 0; w < words; ++w) {
            quint16 word = 0;
            for (int k = 0; k < 16 && 16 * w + k < columns.size(); ++k)
                word |= quint16(bitOf(d, s, columns[16 * w + k]) ? 1 << k : 0);
            appendLe(out, word, 2);
        }
    }
    return out;
}

QString information(const RecordToStore &r)
{
    QString out = QStringLiteral("[Public Record_Information]") + kEol + QStringLiteral("Source=") + r.deviceName +
                  kEol + QStringLiteral("Record_Information=Unknown,,") + r.reason + kEol;
    if (!r.complete)
        out += partialRecordKey() + QStringLiteral(",received %1 of %2 samples").arg(r.data.count()).arg(r.cfg.smplQTY) +
               kEol;
    return out;
}

} // namespace

bool ComtradeFormat::parseRevision(const QString &text, Revision *out)
{
    // Unknown text leaves *out unchanged and returns false, so a caller's default revision stays
    // in place.
    if (text == QLatin1String("1991"))
        *out = Rev1991;
    else if (text == QLatin1String("2013"))
        *out = Rev2013;
    else
        return false;
    return true;
}

QString ComtradeFormat::revisionName(Revision revision)
{
    return revision == Rev2013 ? QStringLiteral("2013") : QStringLiteral("1991");
}

QString comtradeField(const QString &text)
{
    QString out = text;
    // Commas would start a new field and CR or LF a new line, so they become ';' and spaces.
    out.replace(QLatin1Char(','), QLatin1Char(';'));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString partialRecordKey()
{
    return QStringLiteral("Record_Status=Partial");
}

ComtradeFiles buildComtrade(const RecordToStore &record, const ComtradeFormat &format)
{
    const QList<DigitalColumn> columns = record.cfg.digitalColumns();
    const bool rev2013 = format.revision == ComtradeFormat::Rev2013;
    // Revision 2013 text is UTF-8; 1991 text is CP1251.
    const auto encode = [rev2013](const QString &text) { return rev2013 ? text.toUtf8() : cp1251::encode(text); };
    ComtradeFiles files;
    files.cfg = encode(configuration(record, format, columns));
    // Binary samples are written only for revision 2013; 1991 always gets ASCII.
    files.dat = rev2013 && format.binary ? binaryData(record, columns) : asciiData(record, columns);
    files.inf = encode(information(record));
    return files;
}

ComtradeFormat loadComtradeFormat(const QString &iniPath)
{
    IniFile ini;
    ComtradeFormat format;
    // An unreadable file gives the default format.
    if (!ini.load(iniPath))
        return format;
    ComtradeFormat::parseRevision(ini.value(QStringLiteral("COMTRADE"), QStringLiteral("Revision")), &format.revision);
    // Any Data value other than "ASCII", in any letter case, selects binary.
    format.binary = ini.value(QStringLiteral("COMTRADE"), QStringLiteral("Data")).compare(QLatin1String("ASCII"),
                                                                                          Qt::CaseInsensitive) != 0;
    return format;
}

bool saveComtradeFormat(const QString &iniPath, const ComtradeFormat &format)
{
    IniFile ini;
    // Loading first keeps the file's other keys when it is saved back.
    if (!ini.load(iniPath))
        return false; // an unreadable file is not overwritten
    ini.setValue(QStringLiteral("COMTRADE"), QStringLiteral("Revision"), ComtradeFormat::revisionName(format.revision));
    ini.setValue(QStringLiteral("COMTRADE"), QStringLiteral("Data"),
                 format.binary ? QStringLiteral("BINARY") : QStringLiteral("ASCII"));
    return ini.save(iniPath);
}
