#pragma once
// Files that come from outside (e-mail, USB sticks, device profiles) are read
// whole only up to a size no real file reaches, so a huge or endless file ends
// in a message instead of exhausting memory.
#include <QByteArray>
#include <QString>

namespace inputfile {

// Settings, event and description documents of real devices stay far below.
constexpr qint64 kMaxDocumentSize = qint64(16) << 20;
// Config.ini, Path.ini and other small text files.
constexpr qint64 kMaxIniSize = qint64(4) << 20;

enum class Status { Ok, CannotOpen, TooLarge };

// The whole file into bytes, unless it cannot be opened or holds more than limit bytes.
Status read(const QString &path, QByteArray &bytes, qint64 limit = kMaxDocumentSize);

// The sentence for the user: "Не удалось открыть файл ..." or "Файл ... больше N МБ".
QString message(Status status, const QString &path, qint64 limit = kMaxDocumentSize);

} // namespace inputfile
