#include "apps/vlmctl/cli.h"
#include "apps/vlmctl/commands.h"

#include <QCoreApplication>

namespace {

void help()
{
    cli::err(QStringLiteral("usage: vlmctl COMMAND [ARGS]\n\ncommands:"));
    for (const cli::Command &c : commands())
        cli::err(QStringLiteral("  %1 %2\n      %3")
                     .arg(QLatin1String(c.name), QString::fromUtf8(c.usage), QString::fromUtf8(c.summary)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vlmctl"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        help();
        return args.isEmpty() ? cli::Usage : cli::Ok;
    }
    const cli::Command *command = cli::find(args.first());
    if (!command) {
        cli::err(QStringLiteral("vlmctl: unknown command \"%1\"").arg(args.first()));
        help();
        return cli::Usage;
    }
    return command->run(args.mid(1));
}
