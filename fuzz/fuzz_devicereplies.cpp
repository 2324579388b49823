// The device's replies through the configurator's own handlers, on an in-memory
// port: identification, the information XML, the full settings read
// ("GETDESCSEL", "GETANALOGSEL", "GETMAIN", the menus), the re-read of one menu
// and a write with its read-back, over the text link or over Modbus (the
// register contents after framing).
//
// Input: one byte of choices (bit 0 Modbus, bits 1-2 the operation, bits 3-4
// the answer to questions, bits 5-7 the active page), then the replies in the order the requests go out.
// Text replies are the lines of the rest; Modbus replies are pieces, each one
// length byte followed by that many bytes.
#include "common/codec.h"
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "shell/devicesession.h"
#include "link/connection.h"
#include "support/fakeclock.h"
#include "support/fakeserialport.h"
#include "settings/configuration.h"

#include <QFile>
#include <cstdint>

namespace {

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

// The demo device's description: what Modbus, the re-read and the write work on.
const XmlDocument &demoDescription()
{
    static const XmlDocument document = [] {
        XmlDocument d;
        QFile file(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/settings.xml"));
        if (file.open(QIODevice::ReadOnly))
            d.parse(file.readAll());
        return d;
    }();
    return document;
}

QList<QByteArray> splitReplies(const QByteArray &bytes, bool modbus)
{
    QList<QByteArray> replies;
    if (!modbus) {
        for (const QByteArray &line : bytes.split('\n'))
            replies.append(line + '\n');
        return replies;
    }
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = uint8_t(bytes[at]);
        replies.append(bytes.mid(at + 1, length));
        at += 1 + length;
    }
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int choices = data[0];
    const bool modbus = choices & 1;
    const int operation = (choices >> 1) & 3;
    const DialogResult answer = (choices >> 3) & 1 ? DialogResult::YesAll : DialogResult::Yes;
    const QList<QByteArray> replies =
        splitReplies(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1), modbus);

    FakeClock clock;
    FakeSerialPort port(clock);
    Connection connection;
    connection.settings.ModbusMode = modbus;
    connection.settings.TimeOut = QStringLiteral("1000");
    connection.FillPortLists(port.ports);
    ScriptedDialogService dialogs;
    for (int i = 0; i < 8; ++i)
        dialogs.answer((choices >> 4) & 1 ? DialogResult::No : answer);
    Host host;
    Configuration config;
    if (modbus || operation != 0) {
        config.LoadDescription(demoDescription(), Configuration::File);
        config.ComputeInterdependencies(dialogs);
    }
    DeviceSession session(port, clock, connection, dialogs, host, config);
    // As vlmctl does: the password given beforehand, no question for another.
    session.identification.DevicePassword = QStringLiteral("1234");
    session.identification.AskPassword = [] { return QString(); };
    const int active = choices >> 5;
    session.transfer.activeMenu = [active] { return active; };
    int next = 0;
    port.peer = [&](const QByteArray &) {
        if (next < replies.size())
            port.deliver(replies.at(next++), 5);
    };
    switch (operation) {
    case 0:
    case 1:
        session.transfer.ReadSettings();
        break;
    case 2:
        session.ShowDeviceInfo();
        break;
    case 3:
        session.transfer.WriteSettings();
        break;
    }
    // Every chain ends: by its last reply, or by the timeouts once the replies run out.
    for (int i = 0; i < 1000 && !host.ended; ++i)
        clock.advance(1000);
    if (session.link.PendingRequest() != 0)
        __builtin_trap();
    return 0;
}
