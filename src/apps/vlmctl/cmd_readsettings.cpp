// vlmctl read-settings OUT: reads all menus of the device and saves them
// (.suz or .xml). Over Modbus the values are read into --config.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include "common/container.h"

// The output extension is checked before any device work. Over Modbus the configuration is
// required, because it names the registers to read. After the read the checks run in order: an
// unanswered question, then a link failure, then an unfinished read, then the save.
int runReadSettings(const QStringList &args)
{
    devicecli::DeviceCommand command;
    QString out;
    if (const std::optional<int> exit = command.parseWithFile(args, "read-settings", &out))
        return *exit;
    if (!out.endsWith(QLatin1String(".suz"), Qt::CaseInsensitive) && !container::isXmlPath(out))
        return cli::fail(QStringLiteral("%1: the extension must be .suz or .xml").arg(out));
    if (command.connection.ModbusMode() && !command.hasConfig())
        return cli::fail(QStringLiteral("over Modbus --config FILE names the configuration whose registers are read"));
    QString error;
    if (command.hasConfig() && !command.loadSettings(command.configPath(), &error))
        return cli::fail(error);
    const bool ended = command.run([&] { command.session->transfer.ReadSettings(); });
    const SettingsTransfer::Outcome &outcome = command.session->transfer.outcome();
    // A question nobody answered stopped the operation, and its text was already printed.
    if (!command.dialogs.unanswered.isEmpty())
        return cli::Failed; // the question is on stderr already
    if (!outcome.done && !command.linkFailure(!ended).isEmpty())
        return cli::fail(command.linkFailure(!ended));
    if (!outcome.done)
        return cli::fail(outcome.message.isEmpty() ? QStringLiteral("the settings were not read") : outcome.message);
    if (!command.config.WriteSettingsFile(out))
        return cli::fail(QStringLiteral("Невозможно сохранить файл %1").arg(out));
    // The file is saved even when some values failed. The Failed exit code marks the result as
    // partial.
    return outcome.failedCount > 0 ? cli::Failed : cli::Ok;
}
