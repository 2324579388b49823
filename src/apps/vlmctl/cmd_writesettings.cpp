// vlmctl write-settings IN: writes all menus of a settings file into the
// device, reads them back, and prints how many settings failed.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

int runWriteSettings(const QStringList &args)
{
    devicecli::DeviceCommand command;
    QString in;
    if (const std::optional<int> exit = command.parseWithFile(args, "write-settings", &in))
        return *exit;
    QString error;
    if (!command.loadSettings(in, &error))
        return cli::fail(error);
    const bool ended = command.run([&] { command.session->transfer.WriteSettings(); });
    const SettingsTransfer::Outcome &outcome = command.session->transfer.outcome();
    if (command.accessRefused())
        return cli::fail(QStringLiteral("write access refused (wrong or missing --password)"));
    if (!command.dialogs.unanswered.isEmpty())
        return cli::Failed; // the question is on stderr already
    if (!outcome.done && !command.linkFailure(!ended).isEmpty())
        return cli::fail(command.linkFailure(!ended));
    if (!outcome.done)
        return cli::fail(outcome.message.isEmpty() ? QStringLiteral("the settings were not written") : outcome.message);
    cli::out(QStringLiteral("failed settings: %1").arg(outcome.failedCount));
    for (const QString &row : outcome.failed)
        cli::err(QStringLiteral("not written: ") + row);
    return outcome.failedCount > 0 ? cli::Failed : cli::Ok;
}
