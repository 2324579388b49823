// vlmctl records: the device's signal recorder.
//   list                      the records as the window lists them
//   download N|all OUTDIR     COMTRADE files into OUTDIR ("all": those not there yet)
//   start, delete-all         device-changing: asked on a terminal, else --yes
//   plot IN.CFG -o OUT.png    a stored record drawn into a picture (cmd_recordplot.cpp)
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {


// Takes "--name VALUE" out of args; false when the value is missing.
bool takeOption(QStringList &args, const QString &name, QString *value)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    *value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

// The question on the terminal; "y" or "yes" (either language) goes on.
DialogResult askOnTerminal(const DialogRequest &request)
{
    std::fputs((QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(" [y/N] "))
                   .toUtf8()
                   .constData(),
               stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    const bool yes = answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QStringLiteral("д") ||
                     answer == QStringLiteral("да");
    return yes ? DialogResult::Yes : DialogResult::Cancel;
}

int finish(devicecli::DeviceCommand &command, bool ended)
{
    const SignalRecorder::Outcome &outcome = command.session->recorder.outcome();
    if (command.accessRefused())
        return cli::fail(QStringLiteral("write access refused (wrong or missing --password)"));
    if (!command.dialogs.unanswered.isEmpty())
        return cli::Failed; // the question is on stderr already
    if (!ended || !outcome.done)
        return cli::Failed; // the message is on stderr already
    return cli::Ok;
}

void printList(const RecordList &list)
{
    for (int i = 0; i < list.count(); ++i)
        cli::out(QStringList{QString::number(i + 1), list.cell(i, RecordList::ColTime), list.cell(i, RecordList::ColReason),
                             list.cell(i, RecordList::ColStatus), list.cell(i, RecordList::ColFile)}
                     .join(QLatin1Char('\t')));
}

} // namespace

int runRecords(const QStringList &arguments)
{
    const cli::Command &self = *cli::find(QStringLiteral("records"));
    if (arguments.isEmpty())
        return cli::usage(self);
    const QString action = arguments.first();
    if (action == QLatin1String("plot"))
        return runRecordsPlot(arguments.mid(1));
    QStringList args = arguments.mid(1);
    QString revision = QStringLiteral("1991"), data = QStringLiteral("binary");
    if (!takeOption(args, QStringLiteral("--format"), &revision) || !takeOption(args, QStringLiteral("--data"), &data))
        return cli::usage(self);
    ComtradeFormat format;
    if (!ComtradeFormat::parseRevision(revision, &format.revision) ||
        (data != QLatin1String("binary") && data != QLatin1String("ascii")))
        return cli::fail(QStringLiteral("--format is 1991 or 2013, --data ascii or binary"));
    format.binary = data == QLatin1String("binary");

    devicecli::DeviceCommand command;
    QStringList positional;
    QString error;
    if (!command.parse(args, &positional, &error))
        return cli::fail(error);
    SignalRecorder &recorder = command.session->recorder;
    recorder.format = format;
    const bool changing = action == QLatin1String("start") || action == QLatin1String("delete-all");
    const bool downloading = action == QLatin1String("download");
    if ((downloading && positional.size() != 2) || (!downloading && !positional.isEmpty()) ||
        (!changing && !downloading && action != QLatin1String("list")))
        return cli::usage(self);

    // Reading needs no confirmation; changing the device asks the terminal.
    bool all = false;
    command.dialogs.answer = [&](const DialogRequest &request) -> std::optional<DialogResult> {
        if (request.icon != IconQuestion)
            return std::nullopt;
        if (!changing)
            return all && request.scopeChoice ? DialogResult::YesAll : DialogResult::Yes;
        if (!command.dialogs.yes && ::isatty(STDIN_FILENO))
            return askOnTerminal(request);
        return std::nullopt;
    };

    if (changing) {
        const bool ended = command.run([&] {
            if (action == QLatin1String("start"))
                recorder.StartRecorder();
            else
                recorder.DeleteAllRecords();
        });
        return finish(command, ended);
    }
    int row = -1;
    if (downloading) {
        all = positional[0] == QLatin1String("all");
        bool ok = true;
        row = all ? 0 : positional[0].toInt(&ok) - 1;
        if (!ok || row < 0)
            return cli::fail(QStringLiteral("N is a record's number in the list (from 1) or \"all\""));
        recorder.store().setFixedFolder(positional[1]);
    }
    bool ended = command.run([&] { recorder.RefreshRecordList(); });
    if (!downloading) {
        printList(recorder.list());
        return finish(command, ended);
    }
    if (!ended || !recorder.outcome().done)
        return finish(command, ended);
    // N as "records list" numbers them: the device's order, whatever OUTDIR holds.
    const int listRow = all ? 0 : recorder.list().deviceRow(row);
    if (listRow < 0)
        return cli::fail(QStringLiteral("the device lists %1 records, not %2").arg(recorder.list().deviceCount()).arg(row + 1));
    ended = command.run([&] { recorder.DownloadRecords(listRow); });
    for (const QString &file : recorder.outcome().stored)
        cli::out(file);
    if (recorder.outcome().partial > 0)
        return cli::fail(QStringLiteral("%1 record(s) stored incomplete").arg(recorder.outcome().partial));
    return finish(command, ended);
}
