#pragma once
// Windows-1251 <-> QString. The only place where 8-bit text is produced or read:
// the serial link and the files use it, everything in memory is QString.
#include <QByteArray>
#include <QString>

namespace cp1251 {

// Every character that Windows-1251 cannot hold becomes "?" (one per code point).
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
QString decode(const char *data, qsizetype size);

// True when every character of the text has a Windows-1251 byte.
bool canEncode(const QString &text);

} // namespace cp1251
