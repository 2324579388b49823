/*
 * Maps the port window's bit-rate and parity list entries to values. kRates runs parallel to
 * names, index for index, and the "Custom" entry at index 0 falls back to 9600.
 */
#include "link/bitrates.h"

namespace bitrates {

namespace {
const int kRates[] = {9600, 110, 300, 600, 1200, 2400, 4800, 9600,
                      14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
const int kDefaultIndex = 7;
} // namespace

const QStringList &names()
{
    static const QStringList list{"Custom", "110", "300", "600", "1200", "2400", "4800", "9600",
                                  "14400", "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
    return list;
}

int indexOf(const QString &name)
{
    const QStringList &list = names();
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return kDefaultIndex;
}

int rate(int index)
{
    // An index outside the 16 entries also gives 9600.
    if (index < 0 || index >= int(std::size(kRates)))
        return kRates[kDefaultIndex];
    return kRates[index];
}

} // namespace bitrates

namespace parity {

const QStringList &names()
{
    static const QStringList list{QStringLiteral("Нет"), QStringLiteral("Нечет"), QStringLiteral("Чет")};
    return list;
}

Parity fromName(const QString &name)
{
    // Names are compared exactly, letter case included, unlike indexOf.
    if (name == names().at(1))
        return Parity::Odd;
    if (name == names().at(2))
        return Parity::Even;
    return Parity::None;
}

} // namespace parity
