#pragma once
// Writes a fuzz input into a scratch folder as the file a program will read.
#include <QDir>
#include <QFile>

namespace fuzzfiles {

inline void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace fuzzfiles
