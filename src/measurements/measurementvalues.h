#pragma once
// How the values of measurements and checks become the texts of the window:
// the check formats ("bitfield", "sel", "float", "counter"), the presence masks
// and the register decoding of the Modbus replies.
#include <QByteArray>
#include <QString>

struct TCtrMask;

// The six texts that carry one quantity to its row (a check uses name and primary).
struct RowValues
{
    QString name, primary, secondary, angle, unit1, unit2;
};

namespace msrvalue {

// The n lowest bits (n = bits, at most 8), each followed by a blank; with
// lsbFirst bit 0 leftmost.
QString bitfield(quint64 value, int bits, bool lsbFirst);
// The (value + 1)-th item of a list whose items each end in ";".
QString selection(quint64 value, const QString &list);
// A fault code: "Исправно", "Отказ - n", "Неиспр.- n"; nothing when pr is not 0.
QString faultCode(quint64 value, int pr);
// A counter already divided by 10^pr, by its format "Int" or "TimeSec".
QString counter(double value, const QString &format);
// Seconds as "1 ч 2 м 5 с"; whole days in front when there are any.
QString timeSeconds(double seconds);

// A check's text from the raw value text of the text protocol.
QString checkText(const TCtrMask &check, const QString &raw);
// A check's text from its Modbus reply data (function code and data bytes).
QString checkText(const TCtrMask &check, int function, const QByteArray &data);
bool isKnownCheckType(const QString &type);

// A presence mask text: "0x1F" (hexadecimal after the first two characters),
// "$1F" or a decimal number; not a number reads 0.
quint64 parseMask(const QString &text);
// Discrete inputs as one number, first data byte lowest (at most 64 bits).
quint64 bitsLittleEndian(const QByteArray &data);

// Modbus registers of a quantity.
QString primaryText(const QByteArray &fourBytes, int prec);
QString secondaryText(qint16 value, int prec);
QString angleText(qint16 value); // -1000 "---", 1000 empty, else degrees

// A primary value as the limits see it; false when it is not a number.
bool limitValue(const QString &text, double *value);

} // namespace msrvalue
