/*
 * Holds the output and lookup helpers that every vlmctl command uses: lines go to stdout or stderr
 * as UTF-8, and failures and usage errors print a message and hand back the exit code for main to
 * return.
 */
#include "apps/vlmctl/cli.h"

#include "apps/vlmctl/commands.h"

#include <cstdio>

namespace cli {

void out(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Each line is flushed at once, so normal output keeps its order next to stderr, which C
    // leaves unbuffered.
    std::fflush(stdout);
}

void err(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

int fail(const QString &message)
{
    err(QStringLiteral("vlmctl: ") + message);
    return Failed;
}

int usage(const Command &command)
{
    err(QStringLiteral("usage: vlmctl %1 %2").arg(QLatin1String(command.name), QString::fromUtf8(command.usage)));
    return Usage;
}

// A linear search of the command table; gives a pointer into that table, or nullptr when no name
// matches.
const Command *find(const QString &name)
{
    for (const Command &c : commands()) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

} // namespace cli
