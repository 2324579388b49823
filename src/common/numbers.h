#pragma once
// Numbers as the documents, commands and reports write them: "." as the decimal
// separator whatever the user's locale, at most 15 significant digits.
#include <QString>

namespace numbers {

// General format, at most 15 significant digits ("0.1", "1500", "1e-05").
QString format(double value);
// Fixed format with the given count of decimals, rounded half to even.
QString formatFixed(double value, int decimals);

// A text that is not a number reads as 0; ok (when given) says whether it parsed.
double parseDouble(const QString &text, bool *ok = nullptr);
qint64 parseInt(const QString &text, bool *ok = nullptr);
// A number as a user types it: "," or "." as the decimal separator (what a
// Russian keyboard gives), blanks around it; no thousands separators.
double parseTyped(const QString &text, bool *ok = nullptr);

// Round half to even to a whole number, and to a count of decimals.
double roundHalfEven(double value);
double roundHalfEven(double value, int decimals);

} // namespace numbers
