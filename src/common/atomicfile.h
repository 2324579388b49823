#pragma once
// Every file the programs write goes through here: the new content replaces the
// old one only when it was written whole, so a failed save leaves the old file.
#include <QByteArray>
#include <QString>

namespace atomicfile {

bool write(const QString &path, const QByteArray &data, QString *error = nullptr);

} // namespace atomicfile
