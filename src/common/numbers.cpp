#include "common/numbers.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

namespace numbers {

QString format(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'g', 15);
}

QString formatFixed(double value, int decimals)
{
    const double r = roundHalfEven(value, decimals);
    return QString::number(r == 0 ? 0.0 : r, 'f', decimals);
}

double parseDouble(const QString &text, bool *ok)
{
    bool good = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &good);
    if (ok)
        *ok = good && std::isfinite(v);
    return good && std::isfinite(v) ? v : 0.0;
}

double parseTyped(const QString &text, bool *ok)
{
    // The C locale reads "1,000" as a thousand: a typed comma is a decimal point.
    QString typed = text.trimmed();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    return parseDouble(typed, ok);
}

qint64 parseInt(const QString &text, bool *ok)
{
    bool good = false;
    const qint64 v = QLocale::c().toLongLong(text.trimmed(), &good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless somebody changed it; say so explicitly.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    return r;
}

double roundHalfEven(double value, int decimals)
{
    if (decimals <= 0)
        return roundHalfEven(value);
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // A product such as 0.125 * 100 = 12.5 is exact; one such as 2.675 * 100 is
    // 267.49999... and rounds down, as the stored binary value says it should.
    return roundHalfEven(scaled) / scale;
}

} // namespace numbers
