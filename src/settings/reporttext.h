#pragma once
// What the text reports of the device share: the padding of their columns,
// register addresses in hexadecimal, and the header with the time and the
// open configuration's identity.
#include <QDateTime>
#include <QStringList>

struct ConfigurationInfo;

namespace reporttext {
// Blanks appended until the line is n characters long (a tab counts as one).
QString pad(const QString &line, int n);
// "0x" and at least four upper-case hexadecimal digits.
QString hex4(int value);
// The time line, an empty line and the eight identity lines.
QStringList header(const ConfigurationInfo &info, const QDateTime &now);
} // namespace reporttext
