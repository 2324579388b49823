#pragma once
// What the device commands of vlmctl share: the connection options, the
// answers to questions (--yes, else the question fails the command), the
// progress line on stderr, and running one operation to its end.
#include "shell/devicesession.h"
#include "link/connection.h"
#include "link/linkclock.h"
#include "link/qtserialport.h"
#include "settings/configuration.h"

#include "common/dialogservice.h"

#include <optional>
#include "common/operationhost.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace devicecli {

// "--port PATH --link usb|modbus --address N --baud RATE --parity none|odd|even
// --timeout MS --password TEXT --yes --config FILE"
extern const char *const kOptionsUsage;

// Messages go to stderr; a question is answered "Да" (with "Все") under
// --yes, otherwise it fails the command with its text.
class CliDialogs : public DialogService
{
public:
    bool yes = false;
    QString unanswered; // the first question that could not be answered
    // A command's own answers, asked first (none: the rules above).
    std::function<std::optional<DialogResult>(const DialogRequest &)> answer;
    DialogResult ShowDialog(const DialogRequest &request) override;
    using DialogService::ShowDialog;
};

// One updating progress line when stderr is a terminal.
class TerminalHost : public OperationHost
{
public:
    TerminalHost();
    ~TerminalHost() override;
    bool ended = false;
    bool failed = false;
    std::function<void()> onEnd;
    void SetControlsEnabled(bool) override {}
    void FinishOperation() override;
    void FailOperation() override;
    void ShowStatus(const QString &text, int ticks) override;
    void SetProgressMaximum(int maximum) override;
    void StepProgress(const QString &text) override;
    void CompleteProgress() override;
    void ScheduleAutoRead() override { FinishOperation(); }

private:
    bool m_tty;
    QString m_stepText;
    bool m_lineOpen = false;
    int m_position = 0;
    int m_maximum = 100;
};

class DeviceCommand
{
public:
    // Reads the options; the rest (file arguments) stay in positional.
    // False with the message in error.
    bool parse(const QStringList &args, QStringList *positional, QString *error);
    // parse() for a command that takes exactly one file: the file, or the exit
    // code the command returns at once.
    std::optional<int> parseWithFile(const QStringList &args, const char *command, QString *file);
    // Loads --config (or another settings file) into the configuration.
    bool loadSettings(const QString &path, QString *error);
    // Runs start() and the event loop until the chain ends. False when it
    // failed (a lost connection, no device).
    bool run(const std::function<void()> &start);

    // Why the device gave nothing, in words for the script's user: the port
    // (missing, busy, not allowed), a silent device, a refused reply, or
    // (lost) a device that stopped answering. Empty when none of these.
    QString linkFailure(bool lost) const;

    bool hasConfig() const { return !m_configPath.isEmpty(); }
    QString configPath() const { return m_configPath; }
    bool accessRefused() const { return m_accessRefused; }
    CliDialogs dialogs;
    TerminalHost host;
    Configuration config;
    Connection connection;
    SystemClock clock;
    QtSerialPort port;
    std::unique_ptr<DeviceSession> session;

private:
    QString m_configPath;
    QString m_password;
    bool m_explicitLink = false;
    bool m_accessRefused = false;
};

} // namespace devicecli
