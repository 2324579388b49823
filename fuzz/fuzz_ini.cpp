// Config.ini and Path.ini as they may be found on disk.
#include "common/inifile.h"

#include <cstdint>

// Every value of every section is read, whatever the input held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.loadText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &section : ini.sections()) {
        for (const QString &key : ini.keys(section))
            (void)ini.value(section, key);
    }
    // A fixed value is then set, saved to bytes and reloaded. If it does not come back unchanged,
    // the trap stops the fuzzer.
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Object"), QStringLiteral("x"));
    IniFile again;
    again.loadText(ini.toBytes());
    if (again.value(QStringLiteral("Dirs"), QStringLiteral("Object")) != QStringLiteral("x"))
        __builtin_trap();
    return 0;
}
