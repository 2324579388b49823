/*
 * Writes a file through QSaveFile, which replaces the target only on commit after a full-size
 * write; on any failure it cancels and reports the error string.
 */
#include "common/atomicfile.h"

#include <QSaveFile>

namespace atomicfile {

bool write(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace atomicfile
