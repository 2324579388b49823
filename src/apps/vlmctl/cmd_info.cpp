// vlmctl info: the device's identity beside the configuration's (--config),
// one row per line: caption, device value, file value, tab-separated.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

// Parses the connection options and rejects any positional argument. When --config is given it
// loads that file so the file column has values. It then runs ShowDeviceInfo and prints all kRows
// rows, even when the link failed.
int runInfo(const QStringList &args)
{
    devicecli::DeviceCommand command;
    QStringList positional;
    QString error;
    if (!command.parse(args, &positional, &error))
        return cli::fail(error);
    if (!positional.isEmpty())
        return cli::usage(*cli::find(QStringLiteral("info")));
    if (command.hasConfig() && !command.loadSettings(command.configPath(), &error))
        return cli::fail(error);
    const bool ended = command.run([&] { command.session->ShowDeviceInfo(); });
    const DeviceInfo &info = command.session->info;
    for (int row = 1; row <= DeviceInfo::kRows; ++row)
        cli::out(DeviceInfo::caption(row) + QLatin1Char('\t') + info.deviceRow(row) + QLatin1Char('\t') +
                 info.fileRow(row));
    const QString name = info.deviceRow(1);
    // Row 1 holds the device name. "---" or the not-connected text means no device of this family
    // answered. The link's own failure message is preferred over the generic one.
    if (!ended || name == QLatin1String("---") || name == QStringLiteral("Не подключено")) {
        const QString why = command.linkFailure(!ended);
        return cli::fail(why.isEmpty() ? QStringLiteral("the device is not of this family") : why);
    }
    return cli::Ok;
}
