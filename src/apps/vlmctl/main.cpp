/*
 * Entry point of vlmctl: creates the Qt application object, then looks up the first argument in
 * the command table and runs that command with the remaining arguments, returning its result as
 * the exit code.
 */
#include "apps/vlmctl/cli.h"
#include "apps/vlmctl/commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace {

void help()
{
    cli::err(QStringLiteral("usage: vlmctl COMMAND [ARGS]\n\ncommands:"));
    for (const cli::Command &c : commands())
        cli::err(QStringLiteral("  %1 %2\n      %3")
                     .arg(QLatin1String(c.name), QString::fromUtf8(c.usage), QString::fromUtf8(c.summary)));
}

// Drawing a record needs the GUI module (fonts); it draws offscreen, without a display.
bool drawsPictures(int argc, char *argv[])
{
    // argv is checked before any application exists, because the application's type depends on it;
    // for example, vlmctl records plot IN.CFG -o OUT.png.
    return argc > 2 && qstrcmp(argv[1], "records") == 0 && qstrcmp(argv[2], "plot") == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> application;
    if (drawsPictures(argc, argv)) {
        // This must be set before QGuiApplication is constructed, since the platform plugin is
        // chosen at that point.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("vlmctl"));
    // mid(1) drops the program name.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        help();
        // No arguments is a usage error; an explicit --help or -h succeeds.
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
