// vlmctl compare A B: two settings files, or a file and the device's settings
// (the word "device" on one side), listed setting by setting. The exit code
// answers as diff does: 0 the same, 1 different, 2 a failure or wrong usage.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include "compare/compareexport.h"
#include "compare/device/devicesettingsread.h"
#include "compare/settingscompare.h"
#include "link/chain.h"
#include "settings/configuration.h"

#include <QFileInfo>

namespace {

constexpr int kSame = 0, kDifferent = 1, kTrouble = 2;
const QString kDevice = QStringLiteral("device");

struct CompareArgs
{
    QStringList sides;    // A and B
    QString out;          // -o
    QString format;       // txt, csv; empty: by the extension of out
    CompareOptions options;
    QStringList deviceArgs; // the connection options, for the device side
};

// Our own options; everything else is left for the connection.
bool parseArgs(const QStringList &args, CompareArgs &parsed)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--all")) {
            parsed.options.includeSame = true;
        } else if (a == QLatin1String("--any-type")) {
            parsed.options.anyDeviceType = true;
        } else if ((a == QLatin1String("-o") || a == QLatin1String("--format")) && i + 1 < args.size()) {
            (a == QLatin1String("-o") ? parsed.out : parsed.format) = args.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            parsed.deviceArgs.append(a);
            if (a != QLatin1String("--yes") && i + 1 < args.size())
                parsed.deviceArgs.append(args.at(++i));
        } else if (a.startsWith(QLatin1Char('-'))) {
            return false;
        } else {
            parsed.sides.append(a);
        }
    }
    if (parsed.format.isEmpty())
        parsed.format = parsed.out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? QStringLiteral("csv")
                                                                                         : QStringLiteral("txt");
    const bool oneDevice = parsed.sides.count(kDevice) <= 1;
    return parsed.sides.size() == 2 && oneDevice &&
           (parsed.format == QLatin1String("txt") || parsed.format == QLatin1String("csv")) &&
           (parsed.deviceArgs.isEmpty() || parsed.sides.contains(kDevice));
}

int trouble(const QString &message)
{
    cli::fail(message);
    return kTrouble;
}

// Reads the device's settings as "Сравнить с устройством" does, every menu and
// row, hidden ones too; *found is the device's side. Over Modbus the registers
// read are those of --config, else of the file on the other side.
int readDevice(devicecli::DeviceCommand &command, const QStringList &args, const QString &file,
               const Configuration **found)
{
    QStringList positional;
    QString error;
    if (!command.parse(args, &positional, &error))
        return trouble(error);
    if (!positional.isEmpty())
        return cli::usage(*cli::find(QStringLiteral("compare")));
    const QString registers = command.hasConfig() ? command.configPath() : file;
    if (command.connection.ModbusMode() && !command.loadSettings(registers, &error))
        return trouble(error);
    DeviceSettingsRead &reader = command.session->deviceSettings;
    bool read = false;
    const bool ended = command.run([&] {
        reader.ReadForCompare([&](bool ok) {
            read = ok;
            if (ok)
                chain::Finish(command.session->link);
        });
    });
    if (!command.dialogs.unanswered.isEmpty())
        return kTrouble; // the question is on stderr already
    if (!read && !command.linkFailure(!ended).isEmpty())
        return trouble(command.linkFailure(!ended));
    if (!read)
        return trouble(QStringLiteral("the settings were not read"));
    *found = &reader.settings();
    return kSame;
}

QString title(const QString &side)
{
    return side == kDevice ? QStringLiteral("устройство") : QFileInfo(side).fileName();
}

} // namespace

int runCompare(const QStringList &args)
{
    CompareArgs parsed;
    if (!parseArgs(args, parsed))
        return cli::usage(*cli::find(QStringLiteral("compare")));
    devicecli::DeviceCommand command; // its session reads the device's side
    Configuration files[2];
    const Configuration *sides[2] = {&files[0], &files[1]};
    const int deviceSide = int(parsed.sides.indexOf(kDevice));
    for (int s = 0; s < 2; ++s) {
        if (s != deviceSide && !loadSettingsFile(files[s], parsed.sides.at(s)))
            return kTrouble;
    }
    if (deviceSide >= 0) {
        if (const int exit = readDevice(command, parsed.deviceArgs, parsed.sides.at(1 - deviceSide), &sides[deviceSide]))
            return exit;
    }
    const SettingsComparison comparison = CompareConfigurations(*sides[0], *sides[1], parsed.options);
    if (!comparison.ok)
        return trouble(comparison.error + QStringLiteral(" (--any-type compares them anyway)"));
    const CompareTitles titles{title(parsed.sides.at(0)), title(parsed.sides.at(1))};
    const QString text = ComparisonText(comparison, titles,
                                        parsed.format == QLatin1String("csv") ? CompareFormat::Csv : CompareFormat::Text);
    QString error;
    if (parsed.out.isEmpty())
        cli::out(text.chopped(text.endsWith(QLatin1Char('\n')) ? 1 : 0));
    else if (!WriteComparisonFile(parsed.out, text, &error))
        return trouble(QStringLiteral("%1: %2").arg(parsed.out, error));
    else
        cli::out(QStringLiteral("differences: %1").arg(comparison.differenceCount()));
    return comparison.differenceCount() > 0 ? kDifferent : kSame;
}
