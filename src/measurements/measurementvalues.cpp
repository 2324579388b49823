/*
 * Turns raw measurement and check values into the texts the window shows. Both checkText overloads
 * reduce a check's raw text or Modbus reply to an unsigned number, or to a scaled double for
 * "counter". The local dispatcher formatted then picks bitfield, selection or faultCode by the
 * check's type. The remaining functions decode a quantity's registers and parse presence masks and
 * limit texts.
 */
#include "measurements/measurementvalues.h"

#include "common/numbers.h"
#include "measurements/measurementdescription.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace msrvalue {

QString bitfield(quint64 value, int bits, bool lsbFirst)
{
    // The width is clamped to 0..8 bits. Value 6 (binary 110) with 3 bits gives "1 1 0 ", or "0 1
    // 1 " with lsbFirst, and the trailing blank stays.
    const int n = qBound(0, bits, 8);
    QString out;
    for (int i = 0; i < n; ++i) {
        const int bit = lsbFirst ? i : n - 1 - i;
        out += QLatin1Char((value >> bit) & 1 ? '1' : '0');
        out += QLatin1Char(' ');
    }
    return out;
}

QString selection(quint64 value, const QString &list)
{
    // "A;B;" splits into three pieces, so only values 0 and 1 pick an item and any larger value
    // gives an empty text.
    const QStringList items = list.split(QLatin1Char(';'));
    // The last piece has no ";" after it: not an item.
    return value < quint64(items.size() - 1) ? items[qsizetype(value)] : QString();
}

QString faultCode(quint64 value, int pr)
{
    if (pr != 0)
        return QString();
    if (value == 0)
        return QStringLiteral("Исправно");
    if (value <= 255)
        return QStringLiteral("Отказ - ") + QString::number(value);
    return QStringLiteral("Неиспр.- ") + QString::number(value);
}

QString timeSeconds(double seconds)
{
    // Below a minute the fraction stays. Otherwise the rounded total splits into days, hours,
    // minutes and seconds, dropping zero parts but never the seconds. The seconds unit shortens
    // once 8 characters precede it: 125 gives "2 мин 5 сек" and 3725 gives "1 ч 2 м 5 с".
    if (seconds < 60)
        return numbers::format(seconds) + QStringLiteral(" сек");
    const qint64 total = qint64(numbers::roundHalfEven(seconds));
    const qint64 days = total / 86400, s = total % 86400;
    const qint64 h = s / 3600, m = (s % 3600) / 60, r = s % 60;
    QString text;
    if (days != 0)
        text += QString::number(days) + QStringLiteral(" д ");
    if (h != 0)
        text += QString::number(h) + QStringLiteral(" ч ");
    if (m != 0)
        text += QString::number(m) + (text.isEmpty() ? QStringLiteral(" мин ") : QStringLiteral(" м "));
    const QString unit = text.size() < 8 ? QStringLiteral(" сек") : QStringLiteral(" с");
    return text + QString::number(r) + unit;
}

QString counter(double value, const QString &format)
{
    if (format == QLatin1String("Int"))
        return numbers::format(value);
    if (format == QLatin1String("TimeSec"))
        return timeSeconds(value);
    return QString();
}

bool isKnownCheckType(const QString &type)
{
    return type == QLatin1String("bitfield") || type == QLatin1String("sel") || type == QLatin1String("float") ||
           type == QLatin1String("counter");
}

namespace {

QString formatted(const TCtrMask &c, quint64 value)
{
    if (c.type == QLatin1String("bitfield"))
        return bitfield(value, c.bits, c.LSBFirst == 1);
    if (c.type == QLatin1String("sel"))
        return selection(value, c.L);
    if (c.type == QLatin1String("float"))
        return faultCode(value, c.pr);
    return QString();
}

} // namespace

QString checkText(const TCtrMask &c, const QString &raw)
{
    if (c.type == QLatin1String("counter")) {
        // As the device sent it: no wrap to 16 bits.
        const double value = numbers::roundHalfEven(numbers::parseDouble(raw), c.pr);
        return counter(value, c.L);
    }
    const double v = numbers::parseDouble(raw);
    // Zero, negatives and non-numbers give 0 and fractions are truncated. The 1.8e19 cap keeps the
    // conversion inside the range of quint64.
    return formatted(c, v > 0 ? quint64(std::min(v, 1.8e19)) : 0);
}

QString checkText(const TCtrMask &c, int function, const QByteArray &data)
{
    // The Modbus bit reads (functions 1 and 2) put the first byte lowest, and other functions take
    // bytes most significant first. For example, bytes 01 02 give 0x0201 for function 1 and 0x0102
    // for function 3.
    if (c.type == QLatin1String("bitfield")) {
        quint64 value = 0;
        const QByteArray bytes = data.left(8);
        if (function == 1 || function == 2) {
            value = bitsLittleEndian(bytes);
        } else {
            for (char b : bytes)
                value = value << 8 | quint8(b);
        }
        return formatted(c, value);
    }
    // A reply shorter than one register reads 0. As a counter, word 1234 with pr 2 gives 12.34.
    const quint16 word = data.size() >= 2 ? qFromBigEndian<quint16>(data.constData()) : 0;
    if (c.type == QLatin1String("counter"))
        return counter(word / std::pow(10.0, c.pr), c.L);
    return formatted(c, word);
}

quint64 parseMask(const QString &text)
{
    bool ok = false;
    quint64 v = 0;
    const QString t = text.trimmed();
    // Any "x" means hexadecimal after the first two characters, so "0x1F" gives 31.
    if (t.contains(QLatin1Char('x')))
        v = t.mid(2).toULongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toULongLong(&ok, 16);
    else
        v = t.toULongLong(&ok, 10);
    return ok ? v : 0;
}

quint64 bitsLittleEndian(const QByteArray &data)
{
    quint64 value = 0;
    const QByteArray bytes = data.left(8);
    for (int i = int(bytes.size()) - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes[i]);
    return value;
}

QString primaryText(const QByteArray &fourBytes, int prec)
{
    // The four bytes hold a big-endian IEEE single, so 41 20 00 00 is 10.0; fewer than four bytes
    // read as 0.
    const quint32 bits = fourBytes.size() >= 4 ? qFromBigEndian<quint32>(fourBytes.constData()) : 0;
    float f = 0;
    std::memcpy(&f, &bits, 4);
    const double v = f;
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // At most 10 significant digits: larger numbers go to the general format.
    if (std::fabs(v) >= 1e10)
        return QString::number(v, 'g', 10);
    return numbers::formatFixed(v, prec);
}

QString secondaryText(qint16 value, int prec)
{
    return numbers::format(value / std::pow(10.0, prec));
}

QString angleText(qint16 value)
{
    if (value == -1000)
        return QStringLiteral("---");
    if (value == 1000)
        return QString();
    return QString::number(value);
}

bool limitValue(const QString &text, double *value)
{
    bool ok = false;
    *value = numbers::parseDouble(text, &ok);
    return ok;
}

} // namespace msrvalue
