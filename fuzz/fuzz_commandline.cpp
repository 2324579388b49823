// What a later start hands over and what the command line holds: the bytes of
// the hand-over message as the running copy receives them, then the argument
// list they carry read as a start and as a forwarded command line.
#include "common/singleinstance.h"
#include "shell/commandline.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    if (SingleInstance::decodeMessage(bytes, &arguments) == SingleInstance::Decoded::Complete) {
        // A message that was taken must be one a start could have sent.
        if (SingleInstance::encodeMessage(arguments).isEmpty())
            __builtin_trap();
    } else {
        // Not a message: the bytes as the arguments themselves.
        arguments = QString::fromUtf8(bytes).split(QLatin1Char('\0'));
    }
    (void)ParseCommandLine(arguments);
    (void)ParseForwarded(arguments, false);
    (void)ParseForwarded(arguments, true);
    return 0;
}
