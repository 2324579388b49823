// The main window on the offscreen platform with generated descriptions (25
// settings a menu): opening one until its first page is shown, for 50, 200
// and 800 menus so that the growth with the menu count shows; and reading all
// menus of a 50-menu vdevice through the window (CPU time of this process).
#include "support/generateddescription.h"
#include "shell/ui/tmain.h"

#include "common/dialogservice.h"
#include "common/desktop.h"
#include "common/filechooser.h"
#include "settings/configuration.h"
#include "settings/ui/menupages.h"
#include "common/codec.h"
#include "common/inifile.h"
#include "devicerig.h"
#include "shell/programfolders.h"
#include "shell/ui/devicewindows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The main window's setup over a work folder, with recording seams.
struct WindowSeams
{
    // setup keeps pointers to this struct's own chooser and desktop and to the caller's dialogs.
    // Copying a WindowSeams would leave the copy's setup pointing into the original, and dialogs
    // must outlive it. WorkFolder takes the path with a trailing slash; programFolder takes the
    // bare path.
    WindowSeams(const QTemporaryDir &work, DialogService &dialogs)
    {
        setup.WorkFolder = work.path() + QLatin1Char('/');
        setup.programFolder = work.path();
        setup.dialogs = &dialogs;
        setup.chooser = &chooser;
        setup.desktop = &desktop;
    }
    ScriptedFileChooser chooser;
    RecordingDesktop desktop;
    TMainSetup setup;
};

void OpenInMainWindow(benchmark::State &state)
{
    const int menus = int(state.range(0));
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("generated.xml"));
    QFile file(path);
    // The description is written to a real file so the window opens it from disk as it would any
    // file. write returns -1 on failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(benchdata::generatedDescription(menus)) < 0) {
        state.SkipWithError("the description was not written");
        return;
    }
    file.close();
    ScriptedDialogService dialogs;
    WindowSeams seams(work, dialogs);
    for (auto _ : state) {
        // A new window each iteration, so construction and show are part of the timed open.
        TMain main(seams.setup);
        main.resize(1024, 700);
        main.show();
        // Handles the events that show queued before the load begins.
        QCoreApplication::processEvents();
        // A menu count other than the one generated means the load did not take the whole
        // description.
        if (!main.LoadSettingsFile(path) || main.config().MenuCount() != menus) {
            state.SkipWithError("the description did not open");
            return;
        }
        QCoreApplication::processEvents(); // the first page is shown
        if (main.pages()->activeMenu() != 0) {
            state.SkipWithError("no page shown");
            return;
        }
        // Clearing the configuration is untimed, and the following processEvents lets the window
        // react to it before the next iteration.
        state.PauseTiming();
        main.config().ClearConfiguration();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["menus"] = menus;
}
// With Iterations(1) each size is opened once. MeasureProcessCPUTime counts the CPU time of every
// thread in the process.
BENCHMARK(OpenInMainWindow)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

// The demo profile with the generated description as its settings.
bool generatedProfile(const QString &folder, int menus)
{
    // Every file of the demo profile is copied except settings.xml, which the generated
    // description replaces. Any failed copy returns false.
    const QString demo = VDevice::demoProfile();
    for (const QString &name : QDir(demo).entryList(QDir::Files))
        if (name != QLatin1String("settings.xml") && !QFile::copy(demo + '/' + name, folder + '/' + name))
            return false;
    QFile settings(folder + QStringLiteral("/settings.xml"));
    // The menu name in the generated text is replaced before encoding with cp1251. The result is
    // true only if the file opened and at least one byte was written.
    const QString text = QString::fromUtf8(benchdata::generatedDescription(menus)).replace(
        QStringLiteral("БЕНЧ-1"), QStringLiteral("ТЗР-7"));
    return settings.open(QIODevice::WriteOnly) && settings.write(cp1251::encode(text)) > 0;
}

void ReadDeviceInMainWindow(benchmark::State &state)
{
    const int menus = int(state.range(0));
    QTemporaryDir work, profile;
    VDevice device;
    if (!generatedProfile(profile.path(), menus) || !device.start("usb", {}, profile.path())) {
        state.SkipWithError("vdevice did not start");
        return;
    }
    // The vdevice link path is exported before the window is built.
    qputenv("VLM_EXTRA_PORTS", device.linkPath.toLocal8Bit());
    // Config.ini in the work folder selects USB mode, a TimeOut of 1000 and the vdevice link as
    // the port, so the window's read goes to that device.
    IniFile ini;
    ini.setValue("Connect", "Mode", "USB");
    ini.setValue("Connect", "TimeOut", "1000");
    ini.setValue("USB", "PortName", device.linkPath);
    ini.save(configIniPath(work.path() + '/'));
    TestDialogs dialogs;
    WindowSeams seams(work, dialogs);
    TMain main(seams.setup);
    new DeviceWindows(main, dialogs);
    main.resize(1024, 700);
    main.show();
    for (auto _ : state) {
        // The answers are reset each iteration, so every question during the read gets YesAll.
        dialogs.answers = {DialogResult::YesAll};
        main.gate().StartOperation(OpReadSettings);
        QElapsedTimer limit;
        limit.start();
        // The wait ends when the gate is idle with its controls enabled, or after 120000 ms.
        // processEvents waits up to 50 ms for events, so the loop does not spin.
        while (!(main.gate().isIdle() && main.gate().controlsEnabled()) && limit.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A timed-out or failed read leaves a different menu count. The last dialog text goes into
        // the skip message.
        if (main.config().MenuCount() != menus) {
            state.SkipWithError(qPrintable(QStringLiteral("the read did not complete: ") + dialogs.lastText()));
            return;
        }
    }
    state.counters["menus"] = menus;
}
BENCHMARK(ReadDeviceInMainWindow)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    // The platform is read when QApplication is constructed, so it must be set first. The
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
