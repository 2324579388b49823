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
#include "replyscript.h"

#include "common/xmldocument.h"

#include <QFile>
#include <cstdint>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int choices = data[0];
    const bool modbus = choices & 1;
    const int operation = (choices >> 1) & 3;
    const DialogResult answer = (choices >> 3) & 1 ? DialogResult::YesAll : DialogResult::Yes;
    fuzzreplies::ScriptedLine line(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1), modbus,
                                   (choices >> 4) & 1 ? DialogResult::No : answer);
    Configuration config;
    if (modbus || operation != 0) {
        config.LoadDescription(demoDescription(), Configuration::File);
        config.ComputeInterdependencies(line.dialogs);
    }
    DeviceSession session(line.port, line.clock, line.connection, line.dialogs, line.host, config);
    fuzzreplies::ScriptedLine::givePassword(session);
    const int active = choices >> 5;
    session.transfer.activeMenu = [active] { return active; };
    line.runToEnd([&] {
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
    });
    if (session.link.PendingRequest() != 0)
        __builtin_trap();
    return 0;
}
