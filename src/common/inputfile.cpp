#include "common/inputfile.h"

#include <QFile>

namespace inputfile {

Status read(const QString &path, QByteArray &bytes, qint64 limit)
{
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::CannotOpen;
    // The size is checked by reading one byte past the limit: devices and
    // pipes report no size.
    if (file.size() > limit)
        return Status::TooLarge;
    // Read in pieces: memory for what the file holds, never for the limit.
    constexpr qint64 kPiece = qint64(1) << 20;
    bytes.reserve(qsizetype(qMin(file.size(), limit)));
    for (;;) {
        const QByteArray piece = file.read(qMin(kPiece, limit + 1 - bytes.size()));
        if (piece.isEmpty())
            return Status::Ok;
        bytes += piece;
        if (bytes.size() > limit) {
            bytes.clear();
            bytes.squeeze();
            return Status::TooLarge;
        }
    }
}

QString message(Status status, const QString &path, qint64 limit)
{
    switch (status) {
    case Status::Ok:
        break;
    case Status::CannotOpen:
        return QStringLiteral("Не удалось открыть файл ") + path;
    case Status::TooLarge:
        return QStringLiteral("Файл %1 больше %2 МБ").arg(path).arg((limit + (1 << 20) - 1) >> 20);
    }
    return QString();
}

} // namespace inputfile
