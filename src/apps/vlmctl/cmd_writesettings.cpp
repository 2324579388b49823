// vlmctl write-settings IN: reads the device's settings as found and keeps
// them beside IN ("Как найдено …", unless --no-as-found), writes all menus of
// the settings file into the device, reads them back, and prints how many
// settings failed.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include <QFileInfo>

int runWriteSettings(const QStringList &args)
{
    devicecli::DeviceCommand command;
    QStringList options = args;
    const bool asFound = options.removeAll(QStringLiteral("--no-as-found")) == 0;
    QString in;
    if (const std::optional<int> exit = command.parseWithFile(options, "write-settings", &in))
        return *exit;
    QString error;
    if (!command.loadSettings(in, &error))
        return cli::fail(error);
    AsFound &found = command.session->asFound;
    found.enabled = asFound;
    found.outsideFolder = [in] { return QFileInfo(in).absolutePath(); };
    const bool ended = command.run([&] { command.session->transfer.WriteSettings(); });
    const SettingsTransfer::Outcome &outcome = command.session->transfer.outcome();
    if (!found.lastFile().isEmpty()) {
        cli::out(QStringLiteral("as found: ") + found.lastFile());
        cli::out(QStringLiteral("settings changed: %1").arg(found.changes().writeChangeCount()));
    }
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
