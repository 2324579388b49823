// vlmctl check / report / map: a settings file read as the configurator reads
// it, its interdependencies computed, and the settings report or the memory
// map written without any dialog.
#include "apps/vlmctl/commands.h"

#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/settingsload.h"
#include "settings/settingsreport.h"

#include "common/atomicfile.h"
#include "common/dialogservice.h"

#include <QDateTime>

namespace {

// The messages of the interdependencies, kept for the terminal; questions are refused.
class CollectingDialogs : public DialogService
{
public:
    // Every request is recorded and answered with Cancel, so any question is declined.
    DialogResult ShowDialog(const DialogRequest &request) override
    {
        texts.append(request.text);
        return DialogResult::Cancel;
    }
    using DialogService::ShowDialog;
    QStringList texts;
};

} // namespace

// The load error joins the collected dialog texts, and all of them go to stderr. The result is
// true only when the interdependencies were computed and no message at all came up.
bool loadSettingsFile(Configuration &config, const QString &path)
{
    CollectingDialogs dialogs;
    const SettingsLoad load = LoadSettings(config, path, dialogs);
    if (!load.error.isEmpty())
        dialogs.texts.append(load.error);
    for (const QString &text : dialogs.texts)
        cli::err(QStringLiteral("vlmctl: ") + text);
    return load.linksComputed && dialogs.texts.isEmpty();
}

namespace {

// Expects exactly IN -o OUT with -o in the middle. The map flag makes SettingsText produce the
// memory map instead of the report, written atomically to OUT.
int writeText(const QString &command, const QStringList &args, bool map)
{
    if (args.size() != 3 || args.at(1) != QLatin1String("-o"))
        return cli::usage(*cli::find(command));
    Configuration config;
    if (!loadSettingsFile(config, args.at(0)))
        return cli::Failed;
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    QString error;
    if (!atomicfile::write(args.at(2), SettingsText(config, info, map, QDateTime::currentDateTime()), &error))
        return cli::fail((map ? QStringLiteral("Невозможно создать или сохранить карту памяти на диск")
                              : QStringLiteral("Невозможно создать или сохранить протокол на диск")) +
                         QStringLiteral(": ") + error);
    return cli::Ok;
}

} // namespace

// Loads the file as the configurator does and prints one summary line: the device name, the menu
// count, the visible menus and the settings count.
int runCheck(const QStringList &args)
{
    if (args.size() != 1)
        return cli::usage(*cli::find(QStringLiteral("check")));
    Configuration config;
    if (!loadSettingsFile(config, args.at(0)))
        return cli::Failed;
    int shown = 0;
    // Counts only the menus marked visible for the "shown" figure.
    for (int m = 0; m < config.MenuCount(); ++m)
        shown += config.menu(m).visible ? 1 : 0;
    cli::out(QStringLiteral("%1: \"%2\", меню %3 (показано %4), уставок %5, взаимосвязи вычислены")
                 .arg(args.at(0), config.DeviceName())
                 .arg(config.MenuCount())
                 .arg(shown)
                 .arg(config.settingCount()));
    return cli::Ok;
}

int runReport(const QStringList &args)
{
    return writeText(QStringLiteral("report"), args, false);
}

int runMap(const QStringList &args)
{
    return writeText(QStringLiteral("map"), args, true);
}
