// One poll cycle of 63 measured, 63 calculated and 63 check entries (and the
// clock) from vdevice paced at 115200 baud with a 5 ms turnaround, over USB
// and over Modbus, beside the time the same bytes need on the line: bytes x
// 10 / baud + one turnaround per request. The poll includes its
// identification, as every repeated poll does.
#include "support/countingport.h"
#include "support/qtbenchmain.h"
#include "devicerig.h"

#include "measurements/device/measurementdevice.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

const int kBaud = 115200;
const int kTurnaroundMs = 5;
const int kEntries = 63;

// The demo device with a measurement description of 63 entries per group.
bool writeProfile(const QString &dir)
{
    const QString demo = VDevice::demoProfile();
    for (const char *file : {"device.xml", "events.xml"})
        if (!QFile::copy(demo + QLatin1Char('/') + QLatin1String(file), dir + QLatin1Char('/') + QLatin1String(file)))
            return false;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MSRMASK>\n");
    for (int g = 0; g < 2; ++g) {
        xml += g == 0 ? QStringLiteral("<MSR maddr=\"1000\">\n") : QStringLiteral("<calcMSR maddr=\"1100\">\n");
        for (int i = 0; i < kEntries; ++i) {
            const int a = 2000 + 400 * g + 4 * i;
            xml += QStringLiteral("<S name=\"%1%2\" mfunc=\"4\" mbaddr_kt=\"%3\" mbaddr=\"%4\" mbaddr_angl=\"%5\" "
                                  "prec=\"2\"><L>kV;V;</L></S>\n")
                       .arg(g == 0 ? "U" : "C").arg(i + 1).arg(a).arg(a + 2).arg(a + 3);
        }
        xml += g == 0 ? QStringLiteral("</MSR>\n") : QStringLiteral("</calcMSR>\n");
    }
    xml += QStringLiteral("<CHK maddr=\"1200\" timeaddr=\"3000\">\n");
    for (int i = 0; i < kEntries; ++i)
        xml += QStringLiteral("<S name=\"K%1\" id=\"%1\" mfunc=\"4\" type=\"counter\" mbaddr=\"%2\"><L>Int</L><pr>0</pr></S>\n")
                   .arg(i + 1).arg(3400 + i);
    xml += QStringLiteral("</CHK>\n</MSRMASK>\n");
    QFile out(dir + QStringLiteral("/measurements.xml"));
    return out.open(QIODevice::WriteOnly) && out.write(xml.toUtf8()) > 0;
}

bool poll(MeasurementDevice &msr)
{
    QSignalSpy ended(&msr, &MeasurementDevice::chainEnded);
    msr.PollMeasurements();
    return (!ended.isEmpty() || ended.wait(120000)) && msr.outcome().ok;
}

void pollCycle(benchmark::State &state, bool modbus)
{
    QTemporaryDir profile, work;
    if (!writeProfile(profile.path())) {
        state.SkipWithError("the profile could not be written");
        return;
    }
    VDevice device;
    if (!device.start(modbus ? "modbus" : "usb",
                      pacedLine(kBaud, kTurnaroundMs),
                      profile.path())) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    DeviceRig rig(device, modbus);
    CountingPort *port = countBytes(rig);
    MeasurementDevice &msr = rig.session->measurements;
    msr.workFolder = work.path();
    msr.checksShown = true;
    if (modbus && !QFile::copy(profile.filePath("measurements.xml"), work.filePath("VLM_smr.xml")))
        return state.SkipWithError("no description");
    rig.connection.AdminMode = true; // reads VLM_smr.xml
    rig.dialogs.answers = {DialogResult::Yes};
    if (!poll(msr)) // the first poll reads the description and the place
        return state.SkipWithError("the first poll failed");
    double measuredMs = 0;
    for (auto _ : state) {
        port->bytes = 0;
        port->writes = 0;
        QElapsedTimer timer;
        timer.start();
        if (!poll(msr))
            return state.SkipWithError("a poll failed");
        measuredMs = double(timer.nsecsElapsed()) / 1e6;
    }
    lineCounters(state, *port, measuredMs, kBaud, kTurnaroundMs);
}

void UsbPollCycle(benchmark::State &state)
{
    pollCycle(state, false);
}

void ModbusPollCycle(benchmark::State &state)
{
    pollCycle(state, true);
}

BENCHMARK(UsbPollCycle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ModbusPollCycle)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VLM_QT_BENCHMARK_MAIN()
