/*
 * Loads a settings file in two stages: the document is read and described into the configuration,
 * and only then are its interdependencies computed. This lets SettingsLoad tell a file that failed
 * to load from one whose links failed.
 */
#include "settings/settingsload.h"

#include "settings/configuration.h"

#include "common/container.h"
#include "common/xmldocument.h"

SettingsLoad LoadSettings(Configuration &config, const QString &path, DialogService &dialogs)
{
    SettingsLoad result;
    XmlDocument document;
    QString why;
    // why stays empty on success; a read failure fills it from ReadDocumentFile, a description
    // failure from loadError.
    if (ReadDocumentFile(path, document, nullptr, &why) && !config.LoadDescription(document, Configuration::File))
        why = config.loadError();
    if (!why.isEmpty()) {
        config.ClearConfiguration();
        result.error = QStringLiteral("Неверный формат файла:\n") + path + QLatin1Char('\n') + why;
        return result;
    }
    result.loaded = true;
    result.linksComputed = config.ComputeInterdependencies(dialogs);
    if (!result.linksComputed)
        result.error = QStringLiteral("Критическая ошибка вычисления взаимосвязей файла:\n") + path;
    return result;
}
