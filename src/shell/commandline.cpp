/*
 * Turns start arguments into a StartRequest, both for this start and for a line handed over by a
 * later start. ForwardedArguments makes the file path absolute before the line is handed over. The
 * admin word counts only as the first word.
 */
#include "shell/commandline.h"

#include <QDir>

namespace {

int actionOfExtension(const QString &extension)
{
    // Matches the last three characters, without the dot and case-sensitive, so "a.SUZ" starts
    // nothing.
    if (extension == QLatin1String("suz"))
        return StartOpenSettings;
    if (extension == QLatin1String("slg"))
        return StartOpenEvents;
    if (extension == QLatin1String("smr"))
        return StartRefuseSmr;
    if (extension == QLatin1String("sme"))
        return StartRefuseSme;
    return StartNothing;
}

// "kwerd" as a word of its own at the front; the rest stays.
bool takeAdminWord(QString &text)
{
    const QString word = adminWord();
    if (text == word) {
        text.clear();
        return true;
    }
    // The word must stand alone or be followed by a blank, so "kwerdx" is not taken.
    if (text.startsWith(word + QLatin1Char(' '))) {
        text = text.mid(word.size()).trimmed();
        return true;
    }
    return false;
}

} // namespace

QString adminWord()
{
    return QStringLiteral("kwerd");
}

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    QString joined;
    for (const QString &argument : arguments) {
        // The arguments are joined and checked after each one: "C:/My", "file.suz" stops at "C:/My
        // file.suz". An admin word is taken out of the join, so "kwerd", "a.suz" opens "a.suz".
        joined = (joined + QLatin1Char(' ') + argument).trimmed();
        const int action = actionOfExtension(joined.right(3));
        if (action != StartNothing) {
            line.start = StartRequest{action, joined};
            break;
        }
        if (takeAdminWord(joined))
            line.AdminMode = true;
    }
    return line;
}

ForwardedCommand ParseForwarded(const QStringList &arguments, bool adminMode)
{
    ForwardedCommand command;
    QString text = arguments.join(QLatin1Char(' ')).trimmed();
    // This is true only when the mode is currently off.
    command.switchAdminOn = takeAdminWord(text) && !adminMode;
    if (text.startsWith(QLatin1Char('"'))) {
        // An argument given in quotes: the quote and the next one go.
        text.remove(0, 1);
        const qsizetype close = text.indexOf(QLatin1Char('"'));
        if (close >= 0)
            text.remove(close, 1);
        text = text.trimmed();
    }
    static const struct
    {
        const char *extension;
        int action;
    } kinds[] = {{".suz", StartOpenSettings}, {".slg", StartOpenEvents}, {".smr", StartRefuseSmr},
                 {".sme", StartRefuseSme}};
    // Kinds are tried in table order. A match needs at least one character before the dot, and the
    // file ends right after the extension, so any text after it is dropped.
    for (const auto &kind : kinds) {
        const qsizetype at = text.indexOf(QLatin1String(kind.extension));
        if (at >= 1) {
            command.start = StartRequest{kind.action, text.left(at + 4)};
            return command;
        }
    }
    // The line is treated as "already running" only when it names no file and switches nothing on.
    command.alreadyRunning = !command.switchAdminOn;
    return command;
}

QStringList ForwardedArguments(const QStringList &arguments, const QString &currentFolder)
{
    const ForwardedCommand command = ParseForwarded(arguments, false);
    // A line with no file is passed on unchanged.
    if (command.start.StartAction == StartNothing)
        return arguments;
    QStringList forwarded;
    if (command.switchAdminOn)
        forwarded.append(adminWord());
    forwarded.append(QDir::cleanPath(QDir(currentFolder).absoluteFilePath(command.start.StartFile)));
    return forwarded;
}
