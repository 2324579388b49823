// vlmctl events: read the device's events into an event file (all, or those
// newer than the file's newest), delete a day or everything on the device,
// and export an event file as text.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include "common/workfolder.h"
#include "events/eventfiles.h"
#include "events/eventlist.h"
#include "events/device/eventrecorder.h"

#include <QFileInfo>

namespace {

// Every wrong form of an events subcommand ends here, with the usage line on stderr and exit code
// Usage (2).
int usage()
{
    return cli::usage(*cli::find(QStringLiteral("events")));
}

// Only the extension is checked, and case is ignored: "a.SLG" passes, "a.txt" fails, and the
// content is not read.
bool isEventFile(const QString &path)
{
    return path.endsWith(QLatin1String(".slg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// Needs exactly two arguments, the event file to read and the text file to write; a read failure
// shows the reader's own error in brackets.
int exportText(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    EventsDocument document;
    QString error;
    if (!ReadEventsFile(args.at(0), document, &error))
        return cli::fail(QStringLiteral("Неверный формат файла: %1 (%2)").arg(args.at(0), error));
    EventList list;
    list.replaceEvents(document.events);
    if (!SaveEventsText(list, args.at(1)))
        return cli::fail(QStringLiteral("Не удалось сохранить или создать файл %1").arg(args.at(1)));
    return cli::Ok;
}

// The device commands: the session's recorder over the options given.
class DeviceEvents
{
public:
    bool parse(const QStringList &args, QStringList *positional, QString *error)
    {
        if (!command.parse(args, positional, error))
            return false;
        // Set only after the options have parsed.
        recorder().WorkFolder = resolveWorkFolder();
        return true;
    }

    // Runs one operation; Ok when it ended well.
    int run(const std::function<void()> &operation)
    {
        // The result of command.run is not used; success is judged by the recorder's outcome
        // instead.
        command.run(operation);
        if (!command.dialogs.unanswered.isEmpty())
            return cli::Failed; // the question is on stderr already
        // A refused access is reported only when the operation did not finish, so a refusal during
        // a run that still completed counts as Ok.
        if (command.accessRefused() && !recorder().outcome().done)
            return cli::fail(QStringLiteral("no write access: give the device's password with --password"));
        return recorder().outcome().done ? cli::Ok : cli::Failed;
    }

    EventRecorder &recorder() { return command.session->events; }
    EventList &list() { return recorder().list(); }

    devicecli::DeviceCommand command;
};

int readEvents(const QStringList &args)
{
    QStringList rest = args;
    // Every "--new" is removed wherever it stands, before the connection options are parsed, so
    // DeviceCommand never sees it; giving it twice counts as once.
    const bool onlyNew = rest.removeAll(QStringLiteral("--new")) > 0;
    DeviceEvents events;
    QStringList positional;
    QString error;
    if (!events.parse(rest, &positional, &error))
        return cli::fail(error);
    if (positional.size() != 1)
        return usage();
    const QString out = positional.first();
    if (!isEventFile(out))
        return cli::fail(QStringLiteral("%1: the extension must be .slg or .xml").arg(out));
    // With --new and an existing file, the list starts from the file's events and device name;
    // with no file, --new starts from an empty list.
    if (onlyNew && QFileInfo::exists(out)) {
        EventsDocument document;
        if (!ReadEventsFile(out, document, &error))
            return cli::fail(QStringLiteral("Неверный формат файла: %1 (%2)").arg(out, error));
        events.list().replaceEvents(document.events);
        events.list().setDeviceName(document.deviceName);
    }
    const int exit = events.run([&] {
        if (onlyNew)
            events.recorder().ReadNewEvents();
        else
            events.recorder().ReadAllEvents();
    });
    if (exit != cli::Ok)
        return exit;
    if (!SaveEventsXml(events.list(), out))
        return cli::fail(QStringLiteral("Не удалось сохранить или создать файл %1").arg(out));
    // The first count is the events read in this run; the second is the whole list, which with
    // --new also holds those loaded from the file.
    cli::out(QStringLiteral("%1 events read, %2 in %3").arg(events.recorder().outcome().read).arg(events.list().eventCount()).arg(out));
    return cli::Ok;
}

int deleteEvents(const QStringList &args, bool all)
{
    DeviceEvents events;
    QStringList positional;
    QString error;
    if (!events.parse(args, &positional, &error))
        return cli::fail(error);
    // delete-all takes no positional argument and delete-day takes exactly one.
    if (positional.size() != (all ? 0 : 1))
        return usage();
    // fromString rejects both a wrong form and a day that does not exist, such as the 30th of
    // February, giving an invalid QDate.
    const QDate day = all ? QDate() : QDate::fromString(positional.first(), QStringLiteral("yyyy-MM-dd"));
    if (!all && !day.isValid())
        return cli::fail(QStringLiteral("%1: the day must be YYYY-MM-DD").arg(positional.first()));
    return events.run([&] {
        if (all)
            events.recorder().DeleteAllEvents();
        else
            events.recorder().DeleteDay(day);
    });
}

} // namespace

int runEvents(const QStringList &args)
{
    // With no arguments at all, value(0) is empty, so no subcommand matches and the usage line is
    // printed.
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("read"))
        return readEvents(rest);
    if (sub == QLatin1String("delete-day"))
        return deleteEvents(rest, false);
    if (sub == QLatin1String("delete-all"))
        return deleteEvents(rest, true);
    if (sub == QLatin1String("export"))
        return exportText(rest);
    return usage();
}
