// vlmctl measure, measure-map, clock and control: the measurement window's
// device work from the command line. Commands that change the device ask on
// a terminal and need --yes otherwise.
#include "apps/vlmctl/commands.h"
#include "apps/vlmctl/devicecli.h"

#include "common/atomicfile.h"
#include "common/container.h"
#include "common/workfolder.h"
#include "measurements/measurementmap.h"
#include "settings/configurationinfo.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// The operation code on which the startOperation hook set in Measure::parse reads the control
// panel. Every other code is ignored.
constexpr int kControlOperation = 13;

// Takes "--name VALUE" out of args; false when it is there without a value.
bool takeOption(QStringList &args, const char *name, QString *value)
{
    // Only the first occurrence is taken. When the option is absent, value is left untouched, so
    // the caller's default stays. Example: ["--work", "/tmp/w", "status"] gives "/tmp/w" and
    // leaves ["status"].
    const qsizetype i = args.indexOf(QLatin1String(name));
    if (i < 0)
        return true;
    if (i + 1 >= args.size())
        return false;
    *value = args.at(i + 1);
    // The option and its value are removed together, so the later parsing sees neither of them.
    args.remove(i, 2);
    return true;
}

// Every occurrence of the flag is removed. The result is true when there was at least one.
bool takeFlag(QStringList &args, const char *name)
{
    return args.removeAll(QLatin1String(name)) > 0;
}

// A change of the device: --yes, or "y" typed on a terminal.
bool confirm(devicecli::DeviceCommand &command, const QString &question)
{
    if (command.dialogs.yes)
        return true;
    // Without a terminal on stdin nothing can be asked, so the change is refused and scripts must
    // pass --yes.
    if (!::isatty(STDIN_FILENO)) {
        cli::err(QStringLiteral("vlmctl: %1 (not confirmed: use --yes)").arg(question));
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", question.toUtf8().constData());
    std::fflush(stderr);
    // Only the first character is looked at, so "y", "yes" and "Y" all go on. End of input or any
    // other answer counts as no.
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return line[0] == 'y' || line[0] == 'Y';
}

// One device command around the measurement window's chains.
struct Measure
{
    // Its session owns the measurement device that msr points to.
    devicecli::DeviceCommand command;
    // Stays null until parse() succeeds. run(), firstPoll() and failed() need it set.
    MeasurementDevice *msr = nullptr;
    // The default is replaced by --work when that option is given.
    QString workFolder = resolveWorkFolder();

    // Connection options and --work; the rest stays in positional.
    std::optional<int> parse(QStringList args, QStringList *positional)
    {
        // --work is taken out before command.parse sees the remaining arguments.
        if (!takeOption(args, "--work", &workFolder))
            return cli::fail(QStringLiteral("--work needs a folder"));
        QString error;
        if (!command.parse(args, positional, &error))
            return cli::fail(error);
        if (command.hasConfig() && !command.loadSettings(command.configPath(), &error))
            return cli::fail(error);
        QDir().mkpath(workFolder); // where the description read from the device is kept
        // The hooks are installed only after the options and settings were accepted.
        msr = &command.session->measurements;
        msr->workFolder = workFolder;
        // The lambda captures this, so the Measure must outlive every chain it starts.
        msr->startOperation = [this](int code) {
            if (code == kControlOperation)
                msr->ReadControlPanel();
        };
        return std::nullopt;
    }

    // Runs start() until the chain ends (a select waits for the user without
    // ending the operation); false when the link failed it.
    bool run(const std::function<void()> &start)
    {
        // Either the chainEnded signal or the host's onEnd callback ends the wait, whichever comes
        // first.
        QEventLoop loop;
        bool ended = false;
        const auto end = [&] {
            ended = true;
            loop.quit();
        };
        const QMetaObject::Connection c = QObject::connect(msr, &MeasurementDevice::chainEnded, &loop, end);
        // The flag is reset so a failure of an earlier run does not carry over into this one.
        command.host.failed = false;
        command.host.onEnd = end;
        start();
        // If start() already ended the chain synchronously, the loop is not entered. Entering it
        // would wait for an end that has already come.
        if (!ended)
            loop.exec();
        // The end lambda refers to locals of this frame, so both links to it are cut before
        // returning.
        command.host.onEnd = nullptr;
        QObject::disconnect(c);
        // Reports only whether the link failed. Callers check outcome().ok themselves.
        return !command.host.failed;
    }

    // The first poll asks nothing: the device named now is the one meant.
    bool firstPoll()
    {
        // The identified name is stored as the document's device name, so the poll goes ahead
        // without asking which device is meant.
        const QString name = command.session->identification.IdentifyDevice();
        if (name.isEmpty()) {
            cli::err(QStringLiteral("vlmctl: no device answered"));
            return false;
        }
        command.session->identification.setDocumentDeviceName(DocMeasurements, name);
        // True only when the chain ended without a link failure and the poll's outcome is ok.
        return run([this] { msr->PollMeasurements(); }) && msr->outcome().ok;
    }

    // Picks a message in this order: a refused write access, then the outcome's message, then a
    // generic text. It always returns the failure code from cli::fail.
    int failed()
    {
        if (command.accessRefused())
            return cli::fail(QStringLiteral("write access refused (wrong or missing --password)"));
        const QString why = msr->outcome().message;
        return cli::fail(why.isEmpty() ? QStringLiteral("the device did not answer as expected") : why);
    }
};

// Prints each measurement row as six tab-separated columns, then each check as name and value. A
// clock line follows only when a date was read.
void printPoll(const MeasurementBoard &board)
{
    for (const MeasurementRow &row : board.rows()) {
        const RowValues &v = row.values;
        cli::out(QStringList{v.name, v.primary, v.unit1, v.secondary, v.unit2, v.angle}.join(QLatin1Char('\t')));
    }
    for (const CheckRow &check : board.checks())
        cli::out(check.name + QLatin1Char('\t') + check.value);
    if (!board.clockDate.isEmpty())
        cli::out(QStringLiteral("Часы\t") + board.clockDate + QLatin1Char(' ') + board.clockTime);
}

// A nested event loop, unlike a sleep, keeps delivering the device's events during the pause.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The count defaults to 1 and the interval to 2000 ms. A non-numeric value reads as 0, so "--count
// x" is a usage error while "--interval x" means no pause.
int runMeasure(const QStringList &args)
{
    QStringList rest = args;
    QString count = QStringLiteral("1"), interval = QStringLiteral("2000");
    if (!takeOption(rest, "--count", &count) || !takeOption(rest, "--interval", &interval) || count.toInt() < 1 ||
        interval.toInt() < 0)
        return cli::usage(*cli::find(QStringLiteral("measure")));
    Measure m;
    QStringList positional;
    if (const auto exit = m.parse(rest, &positional))
        return *exit;
    if (!positional.isEmpty())
        return cli::usage(*cli::find(QStringLiteral("measure")));
    // Example: --count 3 --interval 500 polls, waits 500 ms, polls, waits, polls. Only the first
    // pass identifies the device through firstPoll; later passes reuse that name.
    for (int i = 0; i < count.toInt(); ++i) {
        if (i > 0)
            wait(interval.toInt());
        const bool polled = i == 0 ? m.firstPoll() : m.run([&] { m.msr->PollMeasurements(); }) && m.msr->outcome().ok;
        if (!polled)
            return m.failed();
        // The "# n time" header appears only for repeated polls, so a single poll prints just the
        // table.
        if (count.toInt() > 1)
            cli::out(QStringLiteral("# %1 %2").arg(i + 1).arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
        printPoll(m.msr->board);
    }
    return cli::Ok;
}

int runMeasureMap(const QStringList &args)
{
    QStringList rest = args;
    QString out, description;
    // -o is required in both modes.
    if (!takeOption(rest, "-o", &out) || !takeOption(rest, "--description", &description) || out.isEmpty())
        return cli::usage(*cli::find(QStringLiteral("measure-map")));
    // This mode never calls DeviceCommand::parse, so --config is taken by hand. Any other argument
    // left over is a usage error. The description file is read before that check.
    if (!description.isEmpty()) {
        // A stored description: no device needed.
        XmlDocument document;
        QString error;
        MeasurementDescription d;
        if (!ReadDocumentFile(description, document, &error) || !d.ParseMeasurementDescription(document, &error))
            return cli::fail(description + QStringLiteral(": ") + error);
        QString configPath;
        if (!takeOption(rest, "--config", &configPath) || !rest.isEmpty())
            return cli::usage(*cli::find(QStringLiteral("measure-map")));
        devicecli::DeviceCommand command;
        if (!configPath.isEmpty() && !command.loadSettings(configPath, &error))
            return cli::fail(error);
        ConfigurationInfo info;
        // Without --config this reads the configuration DeviceCommand holds when no file was
        // loaded.
        ReadConfigurationInfo(command.config, info);
        if (!atomicfile::write(out, MeasurementMapText(d, info, QDateTime::currentDateTime()), &error))
            return cli::fail(error);
        return cli::Ok;
    }
    Measure m;
    QStringList positional;
    if (const auto exit = m.parse(rest, &positional))
        return *exit;
    if (!positional.isEmpty())
        return cli::usage(*cli::find(QStringLiteral("measure-map")));
    bool written = false;
    QString error;
    // Handed to PrepareMeasurementMap, which may call it at once or only after the description has
    // been read from the device. It records both success and error.
    const auto write = [&] {
        ConfigurationInfo info;
        ReadConfigurationInfo(m.command.config, info);
        written = atomicfile::write(out, MeasurementMapText(m.msr->board.description, info,
                                                            QDateTime::currentDateTime()), &error);
    };
    bool started = false;
    // Writes at once when a description is at hand, else after reading it.
    if (!m.run([&] {
            started = m.msr->PrepareMeasurementMap(write);
            if (!started || written)
                m.command.host.FinishOperation();
        }) || !started)
        return m.failed();
    if (!written)
        return cli::fail(error.isEmpty() ? QStringLiteral("no measurement description") : error);
    return cli::Ok;
}

// "get" needs no more arguments. "set" takes one quoted "YYYY-MM-DD HH:MM:SS" argument, or none
// with --now, which is removed before parsing.
int runClock(const QStringList &args)
{
    QStringList rest = args;
    const bool now = takeFlag(rest, "--now");
    Measure m;
    QStringList positional;
    if (const auto exit = m.parse(rest, &positional))
        return *exit;
    const QString verb = positional.value(0);
    if (verb == QLatin1String("get") && positional.size() == 1) {
        // An empty date after the read counts as a failure, even when the link worked.
        if (!m.run([&] { m.msr->ReadClock(); }) || m.msr->board.clockDate.isEmpty())
            return m.failed();
        cli::out(m.msr->board.clockDate + QLatin1Char(' ') + m.msr->board.clockTime);
        return cli::Ok;
    }
    if (verb != QLatin1String("set") || positional.size() != (now ? 1 : 2))
        return cli::usage(*cli::find(QStringLiteral("clock")));
    QDateTime time = QDateTime::currentDateTime();
    if (!now) {
        time = QDateTime::fromString(positional.at(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!time.isValid())
            return cli::fail(QStringLiteral("the time must read \"YYYY-MM-DD HH:MM:SS\""));
    }
    if (!confirm(m.command, QStringLiteral("set the device clock to %1?").arg(time.toString(Qt::ISODate))))
        return cli::Failed;
    // The offset is taken after the question is answered, and msr->now adds it to the running
    // clock. Example: the time given is 12:00:00, answered at 11:00:10, so the offset is 3590 s. A
    // sync at 11:00:12 then sends 12:00:02.
    const qint64 offset = QDateTime::currentDateTime().secsTo(time); // the clock goes on while we ask
    m.msr->now = [offset] { return QDateTime::currentDateTime().addSecs(offset); };
    if (!m.run([&] { m.msr->SyncClock(); }) || !m.msr->outcome().ok)
        return m.failed();
    cli::out(m.msr->outcome().message);
    return cli::Ok;
}

namespace {

// The rows of the panel that control status numbers (headings are not numbered).
QList<int> numberedRows(const MeasurementDescription &d)
{
    QList<int> rows;
    for (int i = 0; i < d.switches.size(); ++i)
        if (d.switches[i].type != QLatin1String("str"))
            rows.append(i);
    return rows;
}

// Any state not listed, the unread one included, shows as not read.
QString breakerText(BreakerState state)
{
    switch (state) {
    case BreakerState::On: return QStringLiteral("включен");
    case BreakerState::Off: return QStringLiteral("отключен");
    case BreakerState::Both: return QStringLiteral("оба контакта (неисправность)");
    case BreakerState::Neither: return QStringLiteral("нет контактов (неисправность)");
    default: return QStringLiteral("не считан");
    }
}

// Prints the breaker line, then one line per numbered row: number, name and value. A "sel" row
// shows its raw value and the button name, or "?" when no active choice is found. An "ind" row
// shows lit or unlit. Other types show an empty value, and a row the panel lacks shows as not
// read.
void printPanel(const ControlPanel &panel, const MeasurementDescription &d)
{
    cli::out(QStringLiteral("Выключатель\t") + breakerText(panel.breaker));
    const QList<int> rows = numberedRows(d);
    for (int n = 0; n < rows.size(); ++n) {
        const TSWMask &m = d.switches[rows[n]];
        const ControlRow *row = panel.row(rows[n]);
        QString value;
        if (!row)
            value = QStringLiteral("не считано");
        else if (m.type == QLatin1String("sel"))
            value = QStringLiteral("%1 (%2)").arg(row->value).arg(panel.activeChoice(rows[n]) >= 0
                                                                      ? m.buttons[row->value].name
                                                                      : QStringLiteral("?"));
        else if (m.type == QLatin1String("ind"))
            value = panel.isLit(rows[n]) ? QStringLiteral("горит") : QStringLiteral("не горит");
        cli::out(QStringLiteral("%1\t%2\t%3").arg(n + 1).arg(m.name, value));
    }
}

// ROW as control status numbers it, or its name; -1 when there is none.
int findRow(const MeasurementDescription &d, const QString &text)
{
    const QList<int> rows = numberedRows(d);
    bool number = false;
    const int n = text.toInt(&number);
    if (number)
        return n >= 1 && n <= rows.size() ? rows[n - 1] : -1;
    for (int i : rows)
        if (d.switches[i].name == text)
            return i;
    return -1;
}

// Unlike rows, a numeric choice is a 0-based button index, the same value printPanel shows for
// "sel" rows. A name matches exactly, and the first match wins.
int findChoice(const TSWMask &row, const QString &text)
{
    bool number = false;
    const int n = text.toInt(&number);
    if (number)
        return n >= 0 && n < row.buttons.size() ? n : -1;
    for (int i = 0; i < row.buttons.size(); ++i)
        if (row.buttons[i].name == text)
            return i;
    return -1;
}

// Switching takes two steps. A Select must leave a pending Select, and only then is the
// direction's permission checked. A refusal sends Select again before failing, so no select is
// left pending on the device.
int switchBreaker(Measure &m, bool on)
{
    ControlPanel &panel = m.msr->panel;
    if (!panel.selectEnabled)
        return cli::fail(QStringLiteral("select refused by the panel: ") + panel.refusal(3));
    if (!m.run([&] { m.msr->Select(); }) || panel.pending.kind != PendingCommand::Select)
        return m.failed();
    if (!(on ? panel.onEnabled : panel.offEnabled)) {
        const QString why = panel.refusal(on ? 1 : 2);
        m.run([&] { m.msr->Select(); }); // cancels the select
        return cli::fail(QStringLiteral("switching %1 refused by the panel: %2").arg(on ? "on" : "off", why));
    }
    if (!m.run([&] { m.msr->SwitchBreaker(on); }) || !m.msr->outcome().ok)
        return m.failed();
    printPanel(panel, m.msr->board.description);
    return cli::Ok;
}

} // namespace

// The verb and its argument count are checked before any device work. Only "choose" takes ROW and
// CHOICE.
int runControl(const QStringList &args)
{
    Measure m;
    QStringList positional;
    if (const auto exit = m.parse(args, &positional))
        return *exit;
    const QString verb = positional.value(0);
    const bool known = (positional.size() == 1 && QStringList{"status", "on", "off", "reset-relays", "reset-leds"}.contains(verb)) ||
                       (positional.size() == 3 && verb == QLatin1String("choose"));
    if (!known)
        return cli::usage(*cli::find(QStringLiteral("control")));
    if (!m.command.connection.ModbusMode())
        return cli::fail(QStringLiteral("the control panel works over Modbus only (--link modbus)"));
    // Set before any chain runs, so every poll below uses these settings.
    m.msr->controlShown = true;
    m.msr->checksShown = false;
    // The reset verbs go straight to the device without the first poll.
    if (verb == QLatin1String("reset-relays") || verb == QLatin1String("reset-leds")) {
        const bool relays = verb == QLatin1String("reset-relays");
        if (!confirm(m.command, relays ? QStringLiteral("reset the latched output relays?")
                                       : QStringLiteral("reset the latched LEDs?")))
            return cli::Failed;
        if (!m.run([&] { m.msr->ResetLatches(relays); }) || !m.msr->outcome().ok)
            return m.failed();
        cli::out(m.msr->outcome().message);
        return cli::Ok;
    }
    // The poll fills the description and the panel that status, choose and the breaker commands
    // read.
    if (!m.firstPoll())
        return m.failed();
    const MeasurementDescription &d = m.msr->board.description;
    if (verb == QLatin1String("status")) {
        printPanel(m.msr->panel, d);
        return cli::Ok;
    }
    if (verb == QLatin1String("choose")) {
        const int row = findRow(d, positional.at(1));
        if (row < 0 || d.switches[row].type != QLatin1String("sel"))
            return cli::fail(QStringLiteral("no choice row %1 (see control status)").arg(positional.at(1)));
        const int choice = findChoice(d.switches[row], positional.at(2));
        if (choice < 0)
            return cli::fail(QStringLiteral("no choice %1 in %2").arg(positional.at(2), d.switches[row].name));
        if (!confirm(m.command, QStringLiteral("write \"%1\" = %2 (%3)?")
                                    .arg(d.switches[row].name).arg(choice).arg(d.switches[row].buttons[choice].name)))
            return cli::Failed;
        if (!m.run([&] { m.msr->Choose(row, choice); }) || !m.msr->outcome().ok)
            return m.failed();
        printPanel(m.msr->panel, d);
        return cli::Ok;
    }
    // Only "on" or "off" can remain here, since known was checked above.
    const bool on = verb == QLatin1String("on");
    if (!confirm(m.command, on ? QStringLiteral("switch the breaker ON?") : QStringLiteral("switch the breaker OFF?")))
        return cli::Failed;
    return switchBreaker(m, on);
}
