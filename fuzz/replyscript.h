#pragma once
// What the reply-driven targets share: a device session over an in-memory
// port whose peer answers each request with the next of the replies cut from
// the fuzz input, in the order the requests go out.
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "settings/configuration.h"
#include "shell/devicesession.h"
#include "support/fakeclock.h"
#include "support/fakeserialport.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>

namespace fuzzreplies {

// Notes the end of an operation.
class Host : public OperationHost
{
public:
    void SetControlsEnabled(bool enabled) override { ended = ended || enabled; }
    void FinishOperation() override { ended = true; }
    void ShowStatus(const QString &, int) override {}
    void SetProgressMaximum(int) override {}
    void StepProgress(const QString &) override {}
    void ScheduleAutoRead() override { ended = true; }
    bool ended = false;
};

// Text replies are the lines; a piece that starts with 0x01 is a binary reply
// (a samples block) of the length in the next two bytes (high byte first),
// since its bytes may hold line feeds. Modbus replies are pieces, each one
// length byte followed by that many bytes.
inline QList<QByteArray> splitReplies(const QByteArray &bytes, bool modbus)
{
    QList<QByteArray> replies;
    for (qsizetype at = 0; at < bytes.size();) {
        if (modbus) {
            const int length = uint8_t(bytes[at]);
            replies.append(bytes.mid(at + 1, length));
            at += 1 + length;
        } else if (bytes[at] == '\x01' && at + 3 <= bytes.size()) {
            const int length = uint8_t(bytes[at + 1]) << 8 | uint8_t(bytes[at + 2]);
            replies.append(bytes.mid(at + 3, length));
            at += 3 + length;
        } else {
            const qsizetype end = bytes.indexOf('\n', at);
            const qsizetype next = end < 0 ? bytes.size() : end + 1;
            replies.append(bytes.mid(at, next - at));
            if (end < 0)
                replies.last().append('\n');
            at = next;
        }
    }
    if (!modbus && (bytes.isEmpty() || bytes.endsWith('\n')))
        replies.append("\n"); // as the lines of a text that ends in a line feed
    return replies;
}

// The line, the dialogs (every question answered with answer) and the host;
// the session is built over them by the target, after its configuration.
struct ScriptedLine
{
    FakeClock clock;
    FakeSerialPort port{clock};
    Connection connection;
    ScriptedDialogService dialogs;
    Host host;
    QList<QByteArray> replies;
    int next = 0;

    ScriptedLine(const QByteArray &script, bool modbus, DialogResult answer)
        : replies(splitReplies(script, modbus))
    {
        connection.settings.ModbusMode = modbus;
        connection.settings.TimeOut = QStringLiteral("1000");
        connection.FillPortLists(port.ports);
        for (int i = 0; i < 8; ++i)
            dialogs.answer(answer);
        port.peer = [this](const QByteArray &) {
            if (next < replies.size())
                port.deliver(replies.at(next++), 5);
        };
    }

    // As vlmctl does: the password given beforehand, no question for another.
    static void givePassword(DeviceSession &session)
    {
        session.identification.DevicePassword = QStringLiteral("1234");
        session.identification.AskPassword = [] { return QString(); };
    }

    // Runs one operation until it ends: by its last reply, or by the timeouts
    // once the replies run out.
    void runToEnd(const std::function<void()> &start)
    {
        host.ended = false;
        start();
        for (int i = 0; i < 1000 && !host.ended; ++i)
            clock.advance(1000);
    }
};

} // namespace fuzzreplies
