// A COMTRADE record from anywhere: the configuration and its data file. The
// first two bytes give the configuration's length; the rest is the data.
#include "recorder/comtraderecord.h"
#include "recorder/fundamental.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

void write(const QString &path, const char *data, qsizetype size)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    if (size < 2 || !work.isValid())
        return 0;
    const qsizetype cfgSize = qMin(qsizetype(data[0] | data[1] << 8), qsizetype(size) - 2);
    const char *bytes = reinterpret_cast<const char *>(data) + 2;
    write(work.filePath(QStringLiteral("r.CFG")), bytes, cfgSize);
    write(work.filePath(QStringLiteral("r.DAT")), bytes + cfgSize, qsizetype(size) - 2 - cfgSize);
    ComtradeRecord record;
    QString error;
    if (!readComtradeRecord(work.filePath(QStringLiteral("r.CFG")), &record, &error))
        return 0;
    // What the view does with a record: values at the ends, the fundamental at the last sample.
    const double spc = record.lineFreq > 0 ? record.rateAt(record.samples() - 1) / record.lineFreq : 0;
    for (const ComtradeAnalog &a : record.analog) {
        (void)a.value(0, true);
        (void)a.value(record.samples() - 1, false);
        (void)fundamental(a.raw.constData(), a.raw.size(), spc);
    }
    (void)record.sampleAt(record.time.last() / 2);
    (void)record.msFromTrigger(0);
    return 0;
}
