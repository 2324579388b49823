#pragma once
// The bit rates a port can be set to, in the order of the port window's lists.
#include <QString>
#include <QStringList>

namespace bitrates {

// "Custom", "110", ... "256000".
const QStringList &names();
// The list index of a rate name, ignoring letter case; unknown names are 9600 (index 7).
int indexOf(const QString &name);
// Bits per second for an index; "Custom" keeps the default 9600.
int rate(int index);

} // namespace bitrates

// Parity as the port and the device know it.
enum class Parity { None = 0, Odd = 1, Even = 2 };

namespace parity {
// "Нет", "Нечет", "Чет".
const QStringList &names();
// "Нечет" is odd, "Чет" even, anything else none.
Parity fromName(const QString &name);
} // namespace parity
