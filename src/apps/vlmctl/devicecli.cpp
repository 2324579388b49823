/*
 * Implements what vlmctl's device commands share: turning the connection options into
 * ConnectionSettings, answering dialogs without a user, drawing a progress line on a terminal, and
 * running one asynchronous operation through a local event loop. parse builds the DeviceSession
 * from this object's port, clock, connection, dialogs, host and config, so a command calls parse
 * or parseWithFile before anything that touches session. It then optionally calls loadSettings,
 * then run. Afterwards it reads linkFailure, accessRefused and dialogs.unanswered to choose its
 * message and exit code.
 */
#include "apps/vlmctl/devicecli.h"

#include "apps/vlmctl/cli.h"
#include "link/connectionsettings.h"
#include "settings/settingsload.h"

#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace devicecli {

namespace {

// A message takes the place of the progress line instead of trailing it.
void clearProgressLine()
{
    // Only on a terminal: a carriage return to column zero, then the ANSI erase-to-end-of-line
    // sequence, so piped stderr gets no control bytes.
    if (::isatty(STDERR_FILENO))
        std::fputs("\r\033[K", stderr);
}

} // namespace

const char *const kOptionsUsage = "[--port PATH] [--link usb|modbus] [--address N] [--baud RATE] "
                                  "[--parity none|odd|even] [--timeout MS] [--password TEXT] [--yes] [--config FILE]";

DialogResult CliDialogs::ShowDialog(const DialogRequest &request)
{
    // Line breaks become spaces so each message stays on one stderr line.
    const QString text = QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    clearProgressLine();
    // Notices and button-less requests are printed and count as Yes, so they never stop a command.
    if (request.isNotice() || request.buttons == ButtonsNone) {
        cli::err(request.caption + QStringLiteral(": ") + text);
        return DialogResult::Yes;
    }
    // A command's own hook goes before --yes; returning nullopt falls through to the general
    // rules.
    if (answer)
        if (const std::optional<DialogResult> result = answer(request))
            return *result;
    // Under --yes a request with a scope choice gets YesAll rather than Yes.
    if (yes)
        return request.scopeChoice ? DialogResult::YesAll : DialogResult::Yes;
    // Only the first unanswered text is kept, for the command to check after run; every later one
    // is still printed.
    if (unanswered.isEmpty())
        unanswered = text;
    cli::err(QStringLiteral("vlmctl: unanswered question (use --yes): ") + text);
    // Cancel lets the operation drop the step, and the command then fails because unanswered is
    // set.
    return DialogResult::Cancel;
}

// m_tty is fixed at construction; when stderr is not a terminal, ShowStatus draws nothing at all.
TerminalHost::TerminalHost() : m_tty(::isatty(STDERR_FILENO) != 0) {}

TerminalHost::~TerminalHost()
{
    // Erases a progress line left open, so later output starts on a clean line.
    if (m_lineOpen)
        clearProgressLine();
}

void TerminalHost::FinishOperation()
{
    // ended is set before onEnd, so run can tell that a chain finished synchronously inside
    // start() and skip the loop.
    ended = true;
    if (onEnd)
        onEnd();
}

void TerminalHost::FailOperation()
{
    // failed is set before FinishOperation, so run's result is already right when the loop quits.
    failed = true;
    FinishOperation();
}

void TerminalHost::ShowStatus(const QString &text, int)
{
    if (!m_tty)
        return;
    clearProgressLine();
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_lineOpen = true;
}

void TerminalHost::SetProgressMaximum(int maximum)
{
    // Clamped to at least 1 because StepProgress divides by it; the position restarts at 0.
    m_maximum = qMax(1, maximum);
    m_position = 0;
}

void TerminalHost::StepProgress(const QString &text)
{
    // An empty text resets the count without drawing, starting a new pass.
    if (text.isEmpty()) {
        m_position = 0;
        return;
    }
    // Steps beyond the maximum are ignored, so the percentage never exceeds 100.
    if (m_position >= m_maximum)
        return;
    ++m_position;
    m_stepText = text;
    // (p*200 + m) / (2m) is 100p/m rounded half up; for example p=2, m=3 gives 403/6 = 67.
    ShowStatus(text + QString::number((m_position * 200 + m_maximum) / (2 * m_maximum)) + QLatin1Char('%'), 10);
}

void TerminalHost::CompleteProgress()
{
    // With no step drawn since the last reset, no 100% line appears for an operation that showed
    // no progress.
    if (m_position == 0)
        return;
    m_position = m_maximum;
    ShowStatus(m_stepText + QStringLiteral("100%"), 10);
}

std::optional<int> DeviceCommand::parseWithFile(const QStringList &args, const char *command, QString *file)
{
    QStringList positional;
    QString error;
    if (!parse(args, &positional, &error))
        return cli::fail(error);
    // Anything but exactly one positional argument prints the command's usage, found by the name
    // given.
    if (positional.size() != 1)
        return cli::usage(*cli::find(QLatin1String(command)));
    *file = positional.first();
    return std::nullopt;
}

bool DeviceCommand::parse(const QStringList &args, QStringList *positional, QString *error)
{
    // Port names are cleared so that only --port can supply one.
    ConnectionSettings s;
    s.usbPortName.clear();
    s.modbusPortName.clear();
    QString portPath, link = QStringLiteral("usb");
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // --yes is the only option that takes no value.
        if (a == QLatin1String("--yes")) {
            dialogs.yes = true;
            continue;
        }
        // Anything not starting with -- is positional, wherever it stands among the options.
        if (!a.startsWith(QLatin1String("--"))) {
            positional->append(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            *error = a + QStringLiteral(" needs a value");
            return false;
        }
        const QString v = args.at(++i);
        QString normalized;
        // An unknown option, or a value that fails its branch's check (for example --link serial
        // or a three-character --password), falls to the final else and fails the whole parse.
        if (a == QLatin1String("--port")) {
            portPath = v;
        } else if (a == QLatin1String("--link") && (v == QLatin1String("usb") || v == QLatin1String("modbus"))) {
            link = v;
        } else if (a == QLatin1String("--address") && !checkAddress(v, &normalized)) {
            s.modbusAddress = normalized;
            // An explicit address, baud rate or parity sets m_explicitLink, which turns off
            // takeLinkParameters on the session below.
            m_explicitLink = true;
        } else if (a == QLatin1String("--baud") && bitrates::names().contains(v)) {
            s.usbBitRate = s.modbusBitRate = v;
            m_explicitLink = true;
        } else if (a == QLatin1String("--parity") && QStringList{"none", "odd", "even"}.contains(v)) {
            // The three words map by position onto parity::names(), so its first three entries
            // must correspond to none, odd and even in that order.
            s.modbusParity = parity::names().at(QStringList{"none", "odd", "even"}.indexOf(v));
            m_explicitLink = true;
        } else if (a == QLatin1String("--timeout") && !checkTimeOut(v, &normalized)) {
            s.TimeOut = normalized;
        } else if (a == QLatin1String("--password") && v.size() == 4 && isCommandArgument(v)) {
            m_password = v;
        } else if (a == QLatin1String("--config")) {
            m_configPath = v;
        } else {
            *error = QStringLiteral("bad option %1 %2; options: %3").arg(a, v, QString::fromLatin1(kOptionsUsage));
            return false;
        }
    }
    if (portPath.isEmpty()) {
        *error = QStringLiteral("--port PATH is required; options: ") + QString::fromLatin1(kOptionsUsage);
        return false;
    }
    // The port named is listed whatever the system lists (a pseudo-terminal is not).
    const QByteArray extra = qgetenv("VLM_EXTRA_PORTS");
    // The named port is put in front of any existing VLM_EXTRA_PORTS value, separated by a colon;
    // PORT with an existing value X gives PORT:X.
    qputenv("VLM_EXTRA_PORTS", portPath.toLocal8Bit() + (extra.isEmpty() ? QByteArray() : ':' + extra));
    s.ModbusMode = link == QLatin1String("modbus");
    s.usbPortName = s.modbusPortName = portPath;
    s.usbPortSaved = s.modbusPortSaved = true; // never another port than the one named
    connection.settings = s;
    connection.AutoPort = false; // a script names its port
    // A second call to parse replaces the session.
    session = std::make_unique<DeviceSession>(port, clock, connection, dialogs, host, config);
    session->identification.DevicePassword = m_password;
    // When the device asks for a password, no prompt appears: the refusal is recorded for
    // accessRefused() and an empty password is returned.
    session->identification.AskPassword = [this] {
        m_accessRefused = true;
        return QString();
    };
    session->info.takeLinkParameters = !m_explicitLink;
    return true;
}

bool DeviceCommand::loadSettings(const QString &path, QString *error)
{
    // LoadSettings may ask questions through dialogs; only on success is the path set as the
    // configuration's file name.
    const SettingsLoad load = LoadSettings(config, path, dialogs);
    if (!load.loaded) {
        *error = load.error;
        return false;
    }
    config.setSettingsFileName(path);
    return true;
}

QString DeviceCommand::linkFailure(bool lost) const
{
    // Causes are tried in order: a refused reply, then a found device (reported only when lost is
    // true, otherwise empty), then the port's error, then a silent port.
    if (session->link.replyRefused())
        return QStringLiteral("reply refused: a reply with a checksum error was not accepted");
    const Identification &identification = session->identification;
    const QString port = identification.lastPort();
    if (identification.lastFoundDevice())
        return lost ? QStringLiteral("the device stopped answering on ") + port : QString();
    switch (identification.lastPortError()) {
    case PortError::Missing: return QStringLiteral("port missing: ") + port;
    case PortError::Busy: return QStringLiteral("port busy (held by another program): ") + port;
    case PortError::Denied: return QStringLiteral("no permission to open the port: ") + port;
    case PortError::Other: return QStringLiteral("the port refused its line settings: ") + port;
    case PortError::None: break;
    }
    // Reached when there is no port error and no device was found: the port opened but nothing
    // answered.
    return QStringLiteral("no device answered on ") + port;
}

bool DeviceCommand::run(const std::function<void()> &start)
{
    QEventLoop loop;
    // Flags are reset so that a previous run's result does not carry over.
    host.ended = host.failed = false;
    host.onEnd = [&] { loop.quit(); };
    start();
    // If start finished synchronously, ended is already true and exec is skipped, because the quit
    // happened before the loop was running and exec would otherwise wait forever.
    if (!host.ended)
        loop.exec();
    // onEnd captures the local loop by reference, so it is cleared before the loop goes out of
    // scope.
    host.onEnd = nullptr;
    return !host.failed;
}

} // namespace devicecli
