#pragma once
// What every vlmctl command shares: its entry in the table, exit codes and output.
#include <QString>
#include <QStringList>

namespace cli {

enum Exit { Ok = 0, Failed = 1, Usage = 2 };

struct Command
{
    const char *name;
    const char *usage;   // arguments, after the command's name
    const char *summary; // one line for the help
    int (*run)(const QStringList &args);
};

// Writes to standard output / standard error (UTF-8), with a line feed.
void out(const QString &line);
void err(const QString &line);
// "vlmctl: " + message on stderr; returns Failed.
int fail(const QString &message);
// The command's usage on stderr; returns Usage.
int usage(const Command &command);
const Command *find(const QString &name);

} // namespace cli
