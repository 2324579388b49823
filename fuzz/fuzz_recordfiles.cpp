// Stored records as the record list finds them on disk: a configuration file
// (".CFG", either form, either code page) with its information file (".INF").
// Input: the configuration file's bytes, a NUL, the information file's bytes.
#include "scratchfile.h"

#include "recorder/recordstore.h"

#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    fuzzfiles::write(folder.filePath(QStringLiteral("R.CFG")), cut < 0 ? bytes : bytes.left(cut));
    fuzzfiles::write(folder.filePath(QStringLiteral("R.INF")), cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    fuzzfiles::write(folder.filePath(QStringLiteral("R.DAT")), QByteArray());
    const RecordRow row = RecordStore::readStored(folder.path(), QStringLiteral("R.CFG"));
    if (!row.timeText.isEmpty() && row.fileName != QLatin1String("R.CFG"))
        __builtin_trap();
    return 0;
}
