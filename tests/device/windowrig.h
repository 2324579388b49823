#pragma once
// The main window with its device side over vdevice, in a work folder of its
// own whose Config.ini names the device's port: the window tests inherit it.
#include "devicerig.h"

#include "common/desktop.h"
#include "common/filechooser.h"
#include "common/inifile.h"
#include "common/messagelog.h"
#include "shell/programfolders.h"
#include "shell/ui/devicewindows.h"
#include "shell/ui/tmain.h"

#include <QAction>
#include <QtTest>

class WindowRig
{
protected:
    // After device.start(): the window over it.
    void openWindow()
    {
        qputenv("VLM_EXTRA_PORTS", device.linkPath.toLocal8Bit());
        work = std::make_unique<QTemporaryDir>();
        IniFile ini;
        ini.setValue("Connect", "Mode", "USB");
        ini.setValue("Connect", "TimeOut", "1000");
        ini.setValue("USB", "PortName", device.linkPath);
        QVERIFY(ini.save(configIniPath(work->path() + '/')));
        dialogs = TestDialogs();
        chooser = ScriptedFileChooser();
        TMainSetup setup;
        setup.WorkFolder = work->path() + '/';
        setup.programFolder = work->path();
        setup.dialogs = &dialogs;
        setup.chooser = &chooser;
        setup.desktop = &desktop;
        main = std::make_unique<TMain>(setup);
        devices = new DeviceWindows(*main, main->messages()); // as the program: messages pass the log
    }

    void closeWindow()
    {
        main.reset();
        device.stop();
    }

    void trigger(const char *name)
    {
        QAction *action = main->findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(action, name);
        action->trigger();
    }

    void waitIdle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(main->gate().isIdle() && main->gate().controlsEnabled(), 30000);
    }

    VDevice device;
    std::unique_ptr<QTemporaryDir> work;
    TestDialogs dialogs;
    ScriptedFileChooser chooser;
    RecordingDesktop desktop;
    std::unique_ptr<TMain> main;
    DeviceWindows *devices = nullptr;
};
