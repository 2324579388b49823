/*
 * Reads a COMTRADE record from a configuration file and the data file beside it into a
 * ComtradeRecord. readComtradeRecord decodes the configuration's text lines, then readConfig walks
 * them through readHeader, readAnalog, readDigital, readRates and readTail in that order. All five
 * take lines from one ConfigLines cursor, so a refusal can name the line where reading stopped.
 * readData then takes the sample count from the last rate and checks it against the memory limit
 * and the data file's size or line count before sizing anything. It reads BINARY-family or ASCII
 * samples into per-channel lists, turns rates or timestamps into sample times and keeps each
 * analog channel's extremes.
 */
#include "recorder/comtraderecord.h"

#include "common/codec.h"
#include "common/numbers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace {

using Limits = ComtradeLimits;
// Marks a sample without a value: the 16- and 32-bit binary sentinels, non-finite FLOAT32 values,
// and empty ASCII fields all become NaN.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

// The configuration's lines one after another; a failure names the line.
class ConfigLines
{
public:
    explicit ConfigLines(QStringList lines) : m_lines(std::move(lines)) {}
    bool more() const { return m_at < m_lines.size(); }
    // Reading past the end still advances m_at and returns an empty string, so fail() later sees
    // m_at beyond the list and reports that the file ends early instead of naming a line.
    QString nextLine() { return m_at < m_lines.size() ? m_lines[m_at++] : (++m_at, QString()); }
    QStringList next()
    {
        // A line past the end gives a single empty field, which number() and whole() are then left
        // to reject.
        QStringList fields = nextLine().split(QLatin1Char(','));
        for (QString &f : fields)
            f = f.trimmed();
        return fields;
    }
    // Always returns false, so every reader can end with "return in.fail(...)".
    bool fail(const QString &why)
    {
        // m_at is one past the index of the line just read, which is that line's number counted
        // from 1; after the third line it is 3 and the message says "строка 3".
        m_why = m_at > m_lines.size() ? QStringLiteral("файл кончается раньше времени (%1)").arg(why)
                                      : QStringLiteral("строка %1: %2").arg(m_at).arg(why);
        return false;
    }
    QString why() const { return m_why; }

private:
    QStringList m_lines;
    qsizetype m_at = 0;
    QString m_why;
};

// True when numbers::parseDouble accepts the text; *out is written either way.
bool number(const QString &text, double *out)
{
    bool ok = false;
    *out = numbers::parseDouble(text, &ok);
    return ok;
}

// Both bounds are inclusive; an out-of-range value returns false although *out still holds what
// was parsed.
bool whole(const QString &text, qint64 low, qint64 high, qint64 *out)
{
    bool ok = false;
    *out = numbers::parseInt(text, &ok);
    return ok && *out >= low && *out <= high;
}

// "12A", "3D": the count before the letter.
bool count(const QString &text, QChar letter, qint64 high, qint64 *out)
{
    // "12A" with letter 'A' is chopped to "12" and must parse within 0..high; "12" or "12D" fail,
    // and "12a" passes because the letter is matched case-insensitively.
    return text.endsWith(letter, Qt::CaseInsensitive) && whole(text.chopped(1), 0, high, out);
}

// The first line gives station, device and an optional revision year; the second gives the total,
// analog and status channel counts, which bound all later reading.
bool readHeader(ConfigLines &in, ComtradeRecord &r, qint64 *analog, qint64 *digital)
{
    QStringList f = in.next();
    if (f.size() < 2)
        return in.fail(QStringLiteral("нет имени подстанции и регистратора"));
    r.station = f[0];
    r.device = f[1];
    qint64 year = 1991;
    // An absent or empty year field keeps 1991; otherwise the year must parse within 1991..2013
    // and also be exactly 1991, 1999 or 2013.
    if (f.size() > 2 && !f[2].isEmpty() && (!whole(f[2], 1991, 2013, &year) || (year != 1991 && year != 1999 && year != 2013)))
        return in.fail(QStringLiteral("неизвестная редакция \"%1\"").arg(f[2]));
    r.revision = int(year);
    f = in.next();
    qint64 total = 0;
    // The total must be at least 1, so a record with no channels is refused; each count is also
    // bounded on its own before anything is sized by it.
    if (f.size() != 3 || !whole(f[0], 1, Limits::kMaxAnalog + Limits::kMaxDigital, &total) ||
        !count(f[1], QLatin1Char('A'), Limits::kMaxAnalog, analog) ||
        !count(f[2], QLatin1Char('D'), Limits::kMaxDigital, digital))
        return in.fail(QStringLiteral("число каналов (не больше %1 аналоговых и %2 дискретных)")
                           .arg(Limits::kMaxAnalog)
                           .arg(Limits::kMaxDigital));
    // "5,3A,2D" passes; "6,3A,2D" fails here.
    if (total != *analog + *digital)
        return in.fail(QStringLiteral("всего каналов %1, а не %2 + %3").arg(total).arg(*analog).arg(*digital));
    return true;
}

// The first field, the channel's index, is not read. Scale a and offset b must parse; skew, min
// and max are parsed without checking the result.
bool readAnalog(ConfigLines &in, ComtradeRecord &r, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        const QStringList f = in.next();
        ComtradeAnalog a;
        if (f.size() < 10)
            return in.fail(QStringLiteral("аналоговый канал %1: мало полей").arg(i + 1));
        a.name = f[1];
        a.phase = f[2];
        a.circuit = f[3];
        a.unit = f[4];
        if (!number(f[5], &a.a) || !number(f[6], &a.b))
            return in.fail(QStringLiteral("аналоговый канал %1: множитель или смещение").arg(i + 1));
        number(f[7], &a.skew);
        number(f[8], &a.min);
        number(f[9], &a.max);
        // Only a line of 13 or more fields carries the ratios and the P/S flag; shorter lines keep
        // primary = secondary = 1 and primaryValues true, so factor() gives 1 for them.
        if (f.size() >= 13) {
            const QString ps = f[12].toUpper();
            // Both ratios must be positive, which keeps the divisions in ComtradeAnalog::factor
            // finite; the flag is upper-cased first, so "p" and "s" are accepted.
            if (!number(f[10], &a.primary) || !number(f[11], &a.secondary) || a.primary <= 0 || a.secondary <= 0 ||
                (ps != QLatin1String("P") && ps != QLatin1String("S")))
                return in.fail(QStringLiteral("аналоговый канал %1: коэффициенты трансформации").arg(i + 1));
            a.primaryValues = ps == QLatin1String("P");
        }
        r.analog.append(a);
    }
    return true;
}

// Each status line needs at least an index and a name; the index is not read.
bool readDigital(ConfigLines &in, ComtradeRecord &r, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        const QStringList f = in.next();
        if (f.size() < 2)
            return in.fail(QStringLiteral("дискретный канал %1: мало полей").arg(i + 1));
        ComtradeDigital d;
        d.name = f[1];
        // The configurator's own 1991 lines carry scale, offset and skew
        // after the name; the later revisions phase, circuit and normal state.
        if (r.revision != 1991 && f.size() >= 5) {
            d.phase = f[2];
            d.circuit = f[3];
        }
        // Only a last field of exactly "1" gives normal state 1; anything else gives 0.
        d.normal = f.last() == QLatin1String("1") ? 1 : 0;
        r.digital.append(d);
    }
    return true;
}

bool readRates(ConfigLines &in, ComtradeRecord &r)
{
    double lf = 0;
    // The line frequency must lie within 0..1e6; 0 is accepted.
    if (!number(in.next().value(0), &lf) || lf < 0 || lf > 1e6)
        return in.fail(QStringLiteral("частота сети"));
    r.lineFreq = lf;
    qint64 nrates = 0;
    // A count of 0 is allowed and still reads one rate line below.
    if (!whole(in.next().value(0), 0, Limits::kMaxRates, &nrates))
        return in.fail(QStringLiteral("число частот дискретизации (не больше %1)").arg(Limits::kMaxRates));
    qint64 previous = 0;
    // With nrates 0 one line is still read, and only then may its rate be 0, which makes
    // sampleTimes use the timestamps; with nrates above 0 a rate of 0 is refused.
    for (qint64 i = 0; i < qMax<qint64>(1, nrates); ++i) {
        const QStringList f = in.next();
        ComtradeRate rate;
        // Each end sample must exceed the previous one, so segments grow strictly from sample 1;
        // ends of 1000 then 1000 refuse the second line. The last end sample is the record's
        // sample count, at most kMaxSamples.
        if (f.size() < 2 || !number(f[0], &rate.rate) || rate.rate < 0 || rate.rate > 1e9 ||
            !whole(f[1], previous + 1, Limits::kMaxSamples, &rate.endSample))
            return in.fail(QStringLiteral("частота дискретизации и номер последнего отсчёта (не больше %1)")
                               .arg(Limits::kMaxSamples));
        if (nrates > 0 && rate.rate == 0)
            return in.fail(QStringLiteral("частота дискретизации 0"));
        previous = rate.endSample;
        r.rates.append(rate);
    }
    return true;
}

// "dd/mm/yyyy,hh:mm:ss.ssssss" (1999, 2013) or "mm/dd/yy,hh:mm:ss.ssssss"
// (1991); microseconds since 1970.
bool moment(const QString &line, int revision, qint64 *us)
{
    // Compiled once. It takes one- or two-digit day and month, a two- or four-digit year, and an
    // optional fraction of up to nine digits.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})\s*,\s*(\d{1,2}):(\d{1,2}):(\d{1,2})(?:\.(\d{1,9}))?\s*$)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return false;
    // Only revision 1991 puts the month first; 1999 and 2013 put the day first.
    const bool monthFirst = revision == 1991;
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    const QDate date(year, m.captured(monthFirst ? 1 : 2).toInt(), m.captured(monthFirst ? 2 : 1).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    // Seconds up to 60 pass, allowing a leap second; QDate rejects impossible dates such as 31/02.
    if (!date.isValid() || h > 23 || mi > 59 || s > 60)
        return false;
    // The fraction is padded or cut to microseconds: ".5" gives 500000, ".123456789" gives 123456,
    // and no fraction gives 0.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // Dates before 1970 give negative days and so a negative result.
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    *us = ((days * 24 + h) * 60 + mi) * 60'000'000LL + s * 1'000'000LL + fraction.toLongLong();
    return true;
}

// Reads the first sample's time, the trigger time, the data kind and, for later revisions, the
// time multiplier.
bool readTail(ConfigLines &in, ComtradeRecord &r)
{
    if (!moment(in.nextLine(), r.revision, &r.startUs))
        return in.fail(QStringLiteral("время первого отсчёта"));
    if (!moment(in.nextLine(), r.revision, &r.triggerUs))
        return in.fail(QStringLiteral("время пуска"));
    const QString ft = in.next().value(0).toUpper();
    const QStringList kinds = {QStringLiteral("ASCII"), QStringLiteral("BINARY"), QStringLiteral("BINARY32"),
                               QStringLiteral("FLOAT32")};
    if (!kinds.contains(ft))
        return in.fail(QStringLiteral("неизвестный вид данных \"%1\"").arg(ft));
    // The list's order matches the DataKind enum (Ascii, Binary, Binary32, Float32), so the index
    // converts directly.
    r.dataKind = ComtradeRecord::DataKind(kinds.indexOf(ft));
    // A 1991 file has no multiplier line, and a later file may stop here too; timeMult then keeps
    // 1. Lines after the multiplier are not read.
    if (r.revision == 1991 || !in.more())
        return true;
    if (!number(in.next().value(0), &r.timeMult) || r.timeMult <= 0)
        return in.fail(QStringLiteral("множитель меток времени"));
    return true;
}

bool readConfig(const QStringList &lines, ComtradeRecord &r, QString *why)
{
    ConfigLines in(lines);
    qint64 analog = 0, digital = 0;
    // The && chain stops at the first reader that fails, and each later reader relies on the
    // counts the earlier ones checked.
    const bool ok = readHeader(in, r, &analog, &digital) && readAnalog(in, r, analog) &&
                    readDigital(in, r, digital) && readRates(in, r) && readTail(in, r);
    if (!ok)
        *why = in.why();
    return ok;
}

// ---- data ----

struct Layout
{
    // Samples come from the last rate's end sample; analogBytes is 2 for BINARY and 4 otherwise;
    // recordBytes is the size of one binary sample record.
    qint64 samples = 0;
    int analogBytes = 2;
    qint64 recordBytes = 0;
};

// Little-endian unsigned value of 1 to 4 bytes.
quint32 le(const char *p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(uchar(p[i])) << (8 * i);
    return v;
}

double analogValue(const char *p, ComtradeRecord::DataKind kind)
{
    switch (kind) {
    case ComtradeRecord::Binary: {
        const qint16 v = qint16(le(p, 2));
        // -32768 marks a missing 16-bit value, the minimum qint32 a missing 32-bit one.
        return v == -32768 ? kMissing : double(v);
    }
    case ComtradeRecord::Binary32: {
        const qint32 v = qint32(le(p, 4));
        return v == std::numeric_limits<qint32>::min() ? kMissing : double(v);
    }
    // Only FLOAT32 reaches here: analogValue is called from readBinary alone, which readData never
    // calls for ASCII.
    default: {
        const quint32 bits = le(p, 4);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return std::isfinite(f) ? double(f) : kMissing;
    }
    }
}

void sizeChannels(ComtradeRecord &r, qint64 samples, QList<qint64> &stamps)
{
    // Timestamps start as -1 (absent). This runs only after the file size or line count matched,
    // so memory follows a confirmed sample count.
    stamps.fill(-1, samples);
    for (ComtradeAnalog &a : r.analog)
        a.raw.resize(samples);
    for (ComtradeDigital &d : r.digital)
        d.states.resize(samples);
}

bool readBinary(const QByteArray &dat, ComtradeRecord &r, const Layout &l, QList<qint64> &stamps, QString *why)
{
    // Exact size check: 2 BINARY analogs and 20 status channels give 8 + 2·2 + 2·2 = 16 bytes a
    // sample, so 1000 samples need exactly 16000 bytes.
    if (dat.size() != l.samples * l.recordBytes) {
        *why = QStringLiteral("файл данных: %1 байт, а %2 отсчётов по %3 байт — %4")
                   .arg(dat.size())
                   .arg(l.samples)
                   .arg(l.recordBytes)
                   .arg(l.samples * l.recordBytes);
        return false;
    }
    sizeChannels(r, l.samples, stamps);
    const int na = int(r.analog.size());
    for (qint64 s = 0; s < l.samples; ++s) {
        const char *p = dat.constData() + s * l.recordBytes;
        // Each record begins with a 4-byte sample number, which is not read, and a 4-byte
        // timestamp in which 0xFFFFFFFF means no timestamp.
        const quint32 stamp = le(p + 4, 4);
        stamps[s] = stamp == 0xFFFFFFFFu ? -1 : qint64(stamp);
        p += 8;
        for (int a = 0; a < na; ++a, p += l.analogBytes)
            r.analog[a].raw[s] = analogValue(p, r.dataKind);
        // Status bits are packed 16 to a little-endian word after the analogs; channel d is bit d
        // % 16 of word d / 16, so channel 17 is bit 1 of the second word.
        for (qsizetype d = 0; d < r.digital.size(); ++d)
            r.digital[d].states[s] = char(le(p + 2 * (d / 16), 2) >> (d % 16) & 1);
    }
    return true;
}

// One comma-separated field of an ASCII data line; empty means missing.
bool asciiNumber(const char *begin, const char *end, double *out)
{
    // Blanks are stripped on both sides, plus a trailing '\r' from CRLF lines, so " 12 \r" reads
    // as 12.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    if (begin == end) {
        *out = kMissing;
        return true;
    }
    // std::from_chars does not take a leading '+', so it is skipped. The whole field must then be
    // consumed and the value finite, so "1.5x" or "inf" fail.
    if (*begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, *out);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(*out);
}

bool readAsciiLine(const char *p, const char *end, ComtradeRecord &r, qint64 s, qint64 *stamp)
{
    // Fields per line: the sample number, the timestamp, then one per analog and one per status
    // channel.
    const qsizetype fields = 2 + r.analog.size() + r.digital.size();
    for (qsizetype i = 0; i < fields; ++i) {
        const char *comma = static_cast<const char *>(std::memchr(p, ',', size_t(end - p)));
        const char *stop = comma ? comma : end;
        // Every field except the last must end at a comma and the last must not; with one analog
        // and one status channel a line needs four fields and exactly three commas, so too few or
        // too many fail.
        if ((i + 1 < fields) != (comma != nullptr))
            return false;
        double v = 0;
        if (!asciiNumber(p, stop, &v))
            return false;
        // Field 0, the sample number, is parsed but not kept. An empty timestamp becomes -1. A
        // status value must be exactly 0 or 1, so an empty status field fails.
        if (i == 1)
            *stamp = std::isnan(v) ? -1 : qint64(v);
        else if (i >= 2 && i - 2 < r.analog.size())
            r.analog[i - 2].raw[s] = v;
        else if (i >= 2 && (v == 0 || v == 1))
            r.digital[i - 2 - r.analog.size()].states[s] = char(v);
        else if (i >= 2)
            return false;
        p = stop + 1;
    }
    return true;
}

bool readAscii(const QByteArray &dat, ComtradeRecord &r, const Layout &l, QList<qint64> &stamps, QString *why)
{
    // Lines are counted before anything is sized by the configuration's count.
    qint64 lines = 0;
    // Blank lines are skipped in both passes but still counted in the second pass's line number,
    // so messages point at the file's own line.
    for (qsizetype at = 0; at < dat.size();) {
        qsizetype eol = dat.indexOf('\n', at);
        if (eol < 0)
            eol = dat.size();
        if (QByteArrayView(dat.constData() + at, eol - at).trimmed().size() > 0)
            ++lines;
        at = eol + 1;
    }
    if (lines != l.samples) {
        *why = QStringLiteral("файл данных: %1 строк, а отсчётов %2").arg(lines).arg(l.samples);
        return false;
    }
    sizeChannels(r, l.samples, stamps);
    qint64 s = 0;
    for (qsizetype at = 0, line = 1; at < dat.size(); ++line) {
        qsizetype eol = dat.indexOf('\n', at);
        if (eol < 0)
            eol = dat.size();
        const QByteArrayView text(dat.constData() + at, eol - at);
        at = eol + 1;
        if (text.trimmed().isEmpty())
            continue;
        // s stays below samples because exactly samples non-blank lines were counted above.
        if (!readAsciiLine(text.data(), text.data() + text.size(), r, s, &stamps[s])) {
            *why = QStringLiteral("файл данных, строка %1: ожидается %2 чисел через запятую")
                       .arg(line)
                       .arg(2 + r.analog.size() + r.digital.size());
            return false;
        }
        ++s;
    }
    return true;
}

// Sample times from the rates, or from the timestamps where the file has no rate.
bool sampleTimes(ComtradeRecord &r, const QList<qint64> &stamps, QString *why)
{
    r.time.resize(stamps.size());
    // With no rate of 0, every sample's time comes from the rates and the timestamps are ignored.
    const bool byRate = std::all_of(r.rates.cbegin(), r.rates.cend(), [](const ComtradeRate &x) { return x.rate > 0; });
    if (byRate) {
        double t = 0;
        qint64 n = 0;
        // Each step adds 1e6 / rate µs, using the rate of the segment the later sample lies in.
        // With 1000 Hz up to sample 3 and 500 Hz up to 5, the times are 0, 1000, 2000, 4000 and
        // 6000.
        for (const ComtradeRate &rate : r.rates)
            for (; n < rate.endSample && n < stamps.size(); ++n) {
                if (n > 0)
                    t += 1e6 / rate.rate;
                r.time[n] = t;
            }
        return true;
    }
    // Timestamps must all be present and non-decreasing; times are measured from the first and
    // scaled by timeMult, so stamps 100 and 150 with multiplier 1 give 0 and 50.
    for (qsizetype n = 0; n < stamps.size(); ++n) {
        if (stamps[n] < 0 || (n > 0 && stamps[n] < stamps[n - 1])) {
            *why = QStringLiteral("отсчёт %1: нет метки времени или она меньше предыдущей").arg(n + 1);
            return false;
        }
        r.time[n] = double(stamps[n] - stamps[0]) * r.timeMult;
    }
    return true;
}

bool readData(const QByteArray &dat, ComtradeRecord &r, QString *why)
{
    Layout l;
    // rates is never empty here, because readRates always reads at least one line.
    l.samples = r.rates.last().endSample;
    // The memory estimate: 8 bytes per analog value plus 8 for the sample's time, and 1 per status
    // state. Ten analogs and 16 status channels give 8·11 + 16 = 104 bytes a sample. At the limits
    // the product stays far inside qint64.
    const qint64 bytesPerSample = 8 * (qint64(r.analog.size()) + 1) + r.digital.size();
    if (l.samples * bytesPerSample > Limits::kMaxKeptBytes) {
        *why = QStringLiteral("%1 отсчётов по %2 каналов — больше, чем можно показать")
                   .arg(l.samples)
                   .arg(r.analog.size() + r.digital.size());
        return false;
    }
    l.analogBytes = r.dataKind == ComtradeRecord::Binary ? 2 : 4;
    // Status channels round up to whole 16-bit words: 17 of them take 2 words, 4 bytes.
    l.recordBytes = 8 + l.analogBytes * r.analog.size() + 2 * ((r.digital.size() + 15) / 16);
    QList<qint64> stamps; // sized once the data is known to hold the samples
    const bool ok = r.dataKind == ComtradeRecord::Ascii ? readAscii(dat, r, l, stamps, why)
                                                        : readBinary(dat, r, l, stamps, why);
    if (!ok || !sampleTimes(r, stamps, why))
        return false;
    for (ComtradeAnalog &a : r.analog) {
        // NaN compares as 0, so missing values never become an extreme; a channel with no values
        // gets rawMin = rawMax = 0. raw is never empty, since the last end sample is at least 1.
        const auto [lo, hi] = std::minmax_element(a.raw.cbegin(), a.raw.cend(), [](double x, double y) {
            return (std::isnan(x) ? 0 : x) < (std::isnan(y) ? 0 : y);
        });
        a.rawMin = std::isnan(*lo) ? 0 : *lo;
        a.rawMax = std::isnan(*hi) ? 0 : *hi;
    }
    return true;
}

// Looks for the ".dat" name in any case in the configuration's folder; with none found, the ".DAT"
// path is returned and reading it then fails with inputfile's message.
QString dataPathFor(const QString &cfgPath)
{
    const QFileInfo info(cfgPath);
    const QString wanted = info.completeBaseName() + QStringLiteral(".dat");
    const QStringList names = info.dir().entryList(QDir::Files);
    for (const QString &name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".DAT"));
}

} // namespace

double ComtradeAnalog::factor(bool primaryWanted) const
{
    // The same kind gives 1. Otherwise it is a ratio: with primary 10000, secondary 100 and
    // secondary values stored, asking for primary values gives 100.
    if (primaryWanted == primaryValues)
        return 1;
    return primaryWanted ? primary / secondary : secondary / primary;
}

double ComtradeAnalog::peak(bool primaryWanted) const
{
    // a·x + b is linear, so its largest magnitude lies at one of the raw extremes whatever the
    // sign of a; the factor is positive because both ratios are.
    return qMax(std::abs(a * rawMin + b), std::abs(a * rawMax + b)) * factor(primaryWanted);
}

int ComtradeRecord::sampleAt(double t) const
{
    // time never decreases on either path, so upper_bound finds the first later sample and the one
    // before it is at or before t.
    const auto it = std::upper_bound(time.cbegin(), time.cend(), t);
    return it == time.cbegin() ? 0 : int(it - time.cbegin()) - 1;
}

double ComtradeRecord::rateAt(int sample) const
{
    // sample counts from 0 and endSample from 1, so a segment ending at 1000 covers samples
    // 0..999. Segments with rate 0 are passed over.
    for (const ComtradeRate &r : rates)
        if (sample < r.endSample && r.rate > 0)
            return r.rate;
    const int n = samples();
    // Falls back to the average over the record: 1001 samples over 1e6 µs give 1000 Hz. It is 0
    // for one sample or when all times are equal.
    return n > 1 && time.last() > time.first() ? (n - 1) * 1e6 / (time.last() - time.first()) : 0;
}

bool ComtradeRecord::hasRatios() const
{
    // Differs only where primary and secondary are unequal; with both at 1, both factors are 1.
    return std::any_of(analog.cbegin(), analog.cend(), [](const ComtradeAnalog &a) { return a.factor(true) != a.factor(false); });
}

inputfile::Status readTextLines(const QString &path, qint64 limit, QStringList *lines)
{
    QByteArray bytes;
    const inputfile::Status status = inputfile::read(path, bytes, limit);
    if (status != inputfile::Status::Ok)
        return status;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // On any UTF-8 error the whole file is decoded as Windows-1251 instead; the two are never
    // mixed.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = cp1251::decode(bytes);
    *lines = text.split(QLatin1Char('\n'));
    // CRLF line ends lose their '\r'. Trailing blank lines are dropped so a final newline adds no
    // empty line, which readTail's more() check would otherwise see.
    for (QString &line : *lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines->isEmpty() && lines->last().trimmed().isEmpty())
        lines->removeLast();
    return inputfile::Status::Ok;
}

bool readComtradeRecord(const QString &cfgPath, ComtradeRecord *out, QString *error)
{
    // Builds the format refusal named in the header and returns false, so each check can return it
    // directly.
    const auto refuse = [&](const QString &path, const QString &why) {
        *error = QStringLiteral("Неверный формат файла:\n") + QDir::toNativeSeparators(path) + QLatin1Char('\n') + why;
        return false;
    };
    QStringList lines;
    const inputfile::Status cfgStatus = readTextLines(cfgPath, Limits::kMaxConfigBytes, &lines);
    if (cfgStatus != inputfile::Status::Ok) {
        *error = inputfile::message(cfgStatus, QDir::toNativeSeparators(cfgPath), Limits::kMaxConfigBytes);
        return false;
    }
    ComtradeRecord r;
    QString why;
    // The configuration is checked before the data file is opened or read.
    if (!readConfig(lines, r, &why))
        return refuse(cfgPath, why);
    const QString datPath = dataPathFor(cfgPath);
    QByteArray dat;
    const inputfile::Status datStatus = inputfile::read(datPath, dat, Limits::kMaxDataBytes);
    if (datStatus != inputfile::Status::Ok) {
        *error = inputfile::message(datStatus, QDir::toNativeSeparators(datPath), Limits::kMaxDataBytes);
        return false;
    }
    if (!readData(dat, r, &why))
        return refuse(datPath, why);
    *out = std::move(r);
    // *out is written only when both files were accepted.
    return true;
}

bool readComtradeRecordIn(const QString &folder, const QString &cfgName, ComtradeRecord *out, QString *error)
{
    // Names with separators or a drive colon, and "." or "..", are refused, so the path stays
    // inside folder.
    if (cfgName.isEmpty() || cfgName.contains(QLatin1Char('/')) || cfgName.contains(QLatin1Char('\\')) ||
        cfgName.contains(QLatin1Char(':')) || cfgName == QLatin1String("..") || cfgName == QLatin1String(".")) {
        *error = QStringLiteral("Неверное имя файла: ") + cfgName;
        return false;
    }
    return readComtradeRecord(QDir(folder).filePath(cfgName), out, error);
}
