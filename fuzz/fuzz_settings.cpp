// Settings descriptions as they come from files and devices: whatever loads must
// survive the interdependencies, the report and the memory map, and save again.
#include "common/dialogservice.h"
#include "common/xmldocument.h"
#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/settingsreport.h"

#include <QDateTime>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XmlDocument doc;
    if (!doc.parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    Configuration config;
    if (!config.LoadDescription(doc, Configuration::File))
        return 0;
    ScriptedDialogService dialogs;
    config.ComputeInterdependencies(dialogs);
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    const QDateTime when(QDate(2026, 1, 1), QTime(0, 0));
    (void)SettingsText(config, info, false, when);
    (void)SettingsText(config, info, true, when);
    // What was accepted once must be accepted again after a save.
    Configuration again;
    if (!again.LoadDescription(config.SettingsDocument(), Configuration::File))
        __builtin_trap();
    return 0;
}
