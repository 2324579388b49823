// The device's replies to the event recorder, the measurements and the signal
// recorder, through their own handlers on an in-memory port, over the text
// link or over Modbus (the register contents after framing). A record list
// that arrives is followed by the download of its first record, written as
// COMTRADE files into a scratch folder.
//
// Input: one byte of choices (bit 0 Modbus, bits 1-3 the operation, bit 4 the
// answer to questions, bit 5 the 2013 file form), then the replies in the order
// the requests go out (see replyscript.h).
#include "replyscript.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh work folder each run: what one run keeps (descriptions, records)
    // must not steer the next.
    QTemporaryDir work;
    if (size < 1 || !work.isValid())
        return 0;
    const int choices = data[0];
    const bool modbus = choices & 1;
    fuzzreplies::ScriptedLine line(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1), modbus,
                                   (choices >> 4) & 1 ? DialogResult::No : DialogResult::Yes);
    Configuration config;
    DeviceSession session(line.port, line.clock, line.connection, line.dialogs, line.host, config);
    fuzzreplies::ScriptedLine::givePassword(session);
    const QString folder = work.path() + QLatin1Char('/');
    if (modbus) {
        // Modbus has no description query: the plain descriptions of the demo
        // device lie in the work folder, read in administrator mode.
        QFile::copy(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/events.xml"), folder + QStringLiteral("VLM_sme.xml"));
        QFile::copy(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/measurements.xml"),
                    folder + QStringLiteral("VLM_smr.xml"));
        session.events.AdminMode = true;
        line.connection.AdminMode = true;
    }
    session.events.WorkFolder = folder;
    MeasurementDevice &msr = session.measurements;
    msr.workFolder = folder;
    msr.startOperation = [&msr](int) { msr.ReadControlPanel(); };
    SignalRecorder &recorder = session.recorder;
    recorder.store().setFixedFolder(folder);
    recorder.utcOffsetMinutes = [](quint32) { return 180; };
    recorder.busyDelayMs = 10;
    recorder.busyRetries = 2;
    if ((choices >> 5) & 1)
        recorder.format.revision = ComtradeFormat::Rev2013;
    // Measurement chains and the recorder end without the operation host.
    fuzzreplies::Host &host = line.host;
    QObject::connect(&msr, &MeasurementDevice::chainEnded, [&host] { host.ended = true; });
    QObject::connect(&recorder, &SignalRecorder::finished, [&host] { host.ended = true; });

    switch ((choices >> 1) & 7) {
    case 0:
        line.runToEnd([&] { session.events.ReadAllEvents(); });
        break;
    case 1:
        line.runToEnd([&] { session.events.RefreshDescription(); });
        break;
    case 2:
        line.runToEnd([&] { msr.ReadDescription(); });
        break;
    case 3:
        line.runToEnd([&] { msr.PollMeasurements(); });
        break;
    case 4:
        line.runToEnd([&] { msr.ReadControlPanel(); });
        break;
    case 5:
        line.runToEnd([&] { msr.ReadClock(); });
        break;
    default:
        line.runToEnd([&] { recorder.RefreshRecordList(); });
        if (recorder.list().rowCount() > 0)
            line.runToEnd([&] { recorder.DownloadRecords(0); });
        break;
    }
    if (session.link.PendingRequest() != 0)
        __builtin_trap();
    return 0;
}
