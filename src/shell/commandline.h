#pragma once
// What VLM is asked to do by its command line, at start or handed over by a
// later start: open a settings or event file, refuse a service file, switch
// administrator mode on.
#include <QString>
#include <QStringList>

// StartAction values.
enum StartActionKind : int {
    StartNothing = 0,
    StartOpenSettings = 1, // ".suz"
    StartOpenEvents = 2,   // ".slg"
    StartRefuseSmr = 3,    // measurement description: a service file
    StartRefuseSme = 4,    // event recorder description: a service file
};

struct StartRequest
{
    int StartAction = StartNothing;
    QString StartFile;
};

struct CommandLine
{
    bool AdminMode = false;
    StartRequest start;
};

// The administrator word.
QString adminWord(); // "kwerd"

// The program's arguments (without the program itself). Arguments are joined
// with single blanks, so a path the shell split at its blanks is whole again;
// the last three characters (case-sensitive) decide the action. The
// administrator word in front of a file switches the mode on and the file is
// still opened.
CommandLine ParseCommandLine(const QStringList &arguments);

// A command line handed over by a later start.
struct ForwardedCommand
{
    bool switchAdminOn = false;  // "kwerd" while the mode was off
    bool alreadyRunning = false; // nothing usable: "Программа уже запущена"
    StartRequest start;
};

ForwardedCommand ParseForwarded(const QStringList &arguments, bool adminMode);

// What a later start hands to the running copy: a file it names is made
// absolute against currentFolder, the folder this start was made in, because
// the running copy looks for files from a folder of its own.
QStringList ForwardedArguments(const QStringList &arguments, const QString &currentFolder);
