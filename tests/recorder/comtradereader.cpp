/*
 * Parses a COMTRADE configuration and its data file into a ComtradeRecording for the tests.
 * readComtrade opens both files and decodes the configuration as UTF-8, or through cp1251 when
 * UTF-8 decoding fails. It splits the text at CR LF and walks the lines in fixed order with one
 * cursor: station, channel counts, analog and digital channel lines, line frequency, rates, the
 * two times, the data kind and, after 1991, the time multiplier. The data file is then read as
 * ASCII rows or fixed-size BINARY samples, and the sample count must match the last rate line's
 * end sample. Every failure returns false with a short reason in *error and leaves *out untouched.
 */
#include "comtradereader.h"

#include "common/codec.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

// Stores the reason and returns false, so each check in readComtrade fails in a single return
// statement; error must not be null.
bool fail(QString *error, const QString &why)
{
    *error = why;
    return false;
}

// 1991: mm/dd/yy; later revisions: dd/mm/yyyy. Returned as dd.mm.yyyy hh:mm:ss.ffffff.
QString dateTime(const QString &line, int revision)
{
    // Exactly one comma must separate date and time; anything else yields an empty string, which
    // readComtrade rejects as a bad time.
    const QStringList parts = line.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    const QStringList date = parts[0].split(QLatin1Char('/'));
    if (date.size() != 3)
        return {};
    QString day = date[1], month = date[0], year = date[2];
    // For example, revision 1999 with "12/11/2026,14:02:33.907000" gives "12.11.2026
    // 14:02:33.907000", while 1991 with "03/05/15,12:45:00.995000" takes day 05 and month 03, and
    // widens the two-digit year to 2015.
    if (revision != 1991) {
        day = date[0];
        month = date[1];
    } else if (year.size() == 2) {
        year = QStringLiteral("20") + year;
    }
    return QStringLiteral("%1.%2.%3 %4").arg(day, month, year, parts[1].trimmed());
}

// Builds an unsigned little-endian value from the bytes at..at+bytes-1, e.g. 0x38, 0xFF with bytes
// = 2 give 0xFF38; callers must keep at+bytes within b.
quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(uchar(b[at + i])) << (8 * i);
    return v;
}

} // namespace

bool readComtrade(const QString &cfgPath, const QString &datPath, ComtradeRecording *out, QString *error)
{
    QFile cfgFile(cfgPath), datFile(datPath);
    if (!cfgFile.open(QIODevice::ReadOnly) || !datFile.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open the files"));
    const QByteArray cfgBytes = cfgFile.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString cfgText = utf8.decode(cfgBytes);
    // Falls back to cp1251 only when the bytes are not valid UTF-8, so pure ASCII configurations
    // read the same either way.
    if (utf8.hasError())
        cfgText = cp1251::decode(cfgBytes);
    // Only the presence of at least one CR LF is checked; the split below treats CR LF as the sole
    // line separator.
    if (!cfgText.contains(QLatin1String("\r\n")))
        return fail(error, QStringLiteral("configuration lines must end in CR LF"));
    QStringList lines = cfgText.split(QStringLiteral("\r\n"));
    // A final CR LF leaves an empty last element, dropped so it is not taken for a real line.
    if (lines.last().isEmpty())
        lines.removeLast();
    int at = 0;
    // Returns the next line's comma-separated fields and advances the cursor; past the end it
    // returns an empty list, so later size checks fail instead of indexing out of range.
    auto next = [&]() -> QStringList {
        return at < lines.size() ? lines[at++].split(QLatin1Char(',')) : QStringList();
    };

    ComtradeRecording r;
    QStringList f = next();
    if (f.size() < 2)
        return fail(error, QStringLiteral("station line"));
    r.station = f[0];
    r.device = f[1];
    // A station line without a third field is taken as a 1991 file.
    r.revision = f.size() >= 3 ? f[2].toInt() : 1991;
    f = next();
    // The counts line must read like "3,2A,1D"; the A and D suffixes are chopped off before
    // conversion.
    if (f.size() != 3 || !f[1].endsWith(QLatin1Char('A')) || !f[2].endsWith(QLatin1Char('D')))
        return fail(error, QStringLiteral("channel count line"));
    r.total = f[0].toInt();
    r.analogCount = f[1].chopped(1).toInt();
    r.digitalCount = f[2].chopped(1).toInt();
    if (r.total != r.analogCount + r.digitalCount)
        return fail(error, QStringLiteral("TT is not A + D"));
    for (int i = 0; i < r.analogCount; ++i) {
        f = next();
        // 1991 and 1999 analog lines carry 10 fields; any other revision adds primary, secondary
        // and the P/S flag, for 13.
        const int fields = r.revision == 1991 ? 10 : (r.revision == 1999 ? 10 : 13);
        // Channel numbers must run 1, 2, 3 in file order.
        if (f.size() != fields || f[0].toInt() != i + 1)
            return fail(error, QStringLiteral("analog line %1 has %2 fields").arg(i + 1).arg(f.size()));
        ComtradeAnalog a;
        a.name = f[1];
        a.phase = f[2];
        a.circuit = f[3];
        a.unit = f[4];
        a.a = f[5].toDouble();
        a.b = f[6].toDouble();
        a.skew = f[7].toDouble();
        a.min = f[8].toDouble();
        a.max = f[9].toDouble();
        if (fields == 13) {
            a.primary = f[10].toDouble();
            a.secondary = f[11].toDouble();
            a.ps = f[12];
            // A zero ratio, or a flag other than P or S, rejects the file.
            if (a.primary == 0 || a.secondary == 0 || (a.ps != QLatin1String("P") && a.ps != QLatin1String("S")))
                return fail(error, QStringLiteral("analog factors"));
        }
        r.analog.append(a);
    }
    for (int i = 0; i < r.digitalCount; ++i) {
        f = next();
        if (f.size() < 2 || f[0].toInt() != i + 1)
            return fail(error, QStringLiteral("digital line %1").arg(i + 1));
        // 1991 digital lines may have any field count of at least two, while later revisions need
        // exactly five; the stored normal state is the last field.
        if (r.revision != 1991 && f.size() != 5)
            return fail(error, QStringLiteral("digital line %1 has %2 fields").arg(i + 1).arg(f.size()));
        r.digital.append({f[1], f.last()});
    }
    // A missing line or field reads as 0 here rather than failing.
    r.lineFreq = next().value(0).toDouble();
    const int nrates = next().value(0).toInt();
    // At least one rate line is read even when the count is 0, and only the last line's rate and
    // end sample are kept.
    for (int i = 0; i < qMax(1, nrates); ++i) {
        f = next();
        r.rate = f.value(0).toDouble();
        r.endSample = f.value(1).toLongLong();
    }
    // Past the end, lines.value returns an empty string, which dateTime turns into an empty result
    // that the times check rejects.
    r.start = dateTime(lines.value(at++), r.revision);
    r.trigger = dateTime(lines.value(at++), r.revision);
    r.format = lines.value(at++).trimmed().toUpper();
    // Only post-1991 files have a time multiplier line; otherwise the default of 1 stays.
    if (r.revision != 1991)
        r.timeMult = lines.value(at++).toDouble();
    if (r.start.isEmpty() || r.trigger.isEmpty() || r.timeMult <= 0)
        return fail(error, QStringLiteral("times"));

    const QByteArray dat = datFile.readAll();
    if (r.format == QLatin1String("ASCII")) {
        // Rows may end in LF or CR LF, and blank rows are skipped, so a trailing newline adds no
        // sample.
        for (const QByteArray &raw : dat.split('\n')) {
            QByteArray row = raw;
            if (row.endsWith('\r'))
                row.chop(1);
            if (row.isEmpty())
                continue;
            const QList<QByteArray> v = row.split(',');
            // Each row holds sample number, timestamp and one value per channel; an empty value
            // converts to 0.
            if (v.size() != 2 + r.total)
                return fail(error, QStringLiteral("data line with %1 values").arg(v.size()));
            ComtradeSample s;
            s.number = v[0].toLongLong();
            s.timestamp = v[1].toLongLong();
            for (int i = 0; i < r.analogCount; ++i)
                s.analog.append(v[2 + i].toLongLong());
            for (int i = 0; i < r.digitalCount; ++i)
                s.digital.append(v[2 + r.analogCount + i].toInt());
            r.samples.append(s);
        }
    } else if (r.format == QLatin1String("BINARY")) {
        // A sample is a 4-byte number, a 4-byte timestamp, 2 bytes per analog channel and digital
        // bits packed 16 to a 2-byte word. With 2 analog and 3 digital channels, words = 1 and
        // size = 8 + 4 + 2 = 14.
        const int words = (r.digitalCount + 15) / 16;
        const int size = 8 + 2 * r.analogCount + 2 * words;
        if (dat.size() % size != 0)
            return fail(error, QStringLiteral("binary data is not whole samples"));
        for (qsizetype p = 0; p < dat.size(); p += size) {
            ComtradeSample s;
            s.number = le(dat, p, 4);
            s.timestamp = le(dat, p + 4, 4);
            for (int i = 0; i < r.analogCount; ++i)
                s.analog.append(qint16(le(dat, p + 8 + 2 * i, 2)));
            for (int i = 0; i < r.digitalCount; ++i)
                s.digital.append(int(le(dat, p + 8 + 2 * r.analogCount + 2 * (i / 16), 2) >> (i % 16) & 1));
            r.samples.append(s);
        }
    } else {
        return fail(error, QStringLiteral("data format ") + r.format);
    }
    // The count is compared with the end sample of the last rate line read above.
    if (r.samples.size() != r.endSample)
        return fail(error, QStringLiteral("%1 samples, the configuration says %2").arg(r.samples.size()).arg(r.endSample));
    *out = r;
    return true;
}
