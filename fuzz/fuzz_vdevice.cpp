// The virtual device takes whatever a configurator (or line noise) sends: text
// lines and Modbus frames never crash it.
#include "device.h"
#include "modbusprotocol.h"
#include "textprotocol.h"

#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Device *device = [] {
        auto *d = new Device;
        QString error;
        if (!d->load(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo"), &error))
            __builtin_trap();
        return d;
    }();
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        (void)modbusprotocol::handle(*device, bytes, device->modbusAddress);
    } else {
        for (const QByteArray &line : bytes.split('\n'))
            (void)textprotocol::handle(*device, QString::fromLatin1(line));
    }
    return 0;
}
