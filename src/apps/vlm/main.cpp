// VLM, the configurator: one running copy per user; a later start hands its
// command line over and ends.
#include "common/singleinstance.h"
#include "common/ui/qtfilechooser.h"
#include "common/ui/sound.h"
#include "common/ui/systemdesktop.h"
#include "common/ui/widgetdialog.h"
#include "common/workfolder.h"
#include "shell/ui/devicewindows.h"
#include "shell/ui/tmain.h"

#include <QApplication>
#include <QLocale>


int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VLM"));
    QApplication::setApplicationVersion(QStringLiteral(VLM_VERSION));
    // Numbers read and shown with "." whatever the user's locale.
    QLocale::setDefault(QLocale::c());

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance(SingleInstance::nameFor(QStringLiteral("VLM")));
    if (const std::optional<int> exit = instance.startOrExit(arguments))
        return *exit;

    BellSoundPlayer sound;
    WidgetDialogService dialogs(DialogVariant::Vlm, &sound);
    QtFileChooser chooser;
    SystemDesktop desktop;
    TMainSetup setup;
    setup.WorkFolder = resolveWorkFolder();
    setup.programFolder = QApplication::applicationDirPath();
    setup.commandLine = ParseCommandLine(arguments);
    setup.dialogs = &dialogs;
    setup.chooser = &chooser;
    setup.desktop = &desktop;

    TMain window(setup);
    chooser.setParent(&window);
    (new DeviceWindows(window, dialogs))->setSoundPlayer(&sound);
    QObject::connect(&instance, &SingleInstance::received, &window, &TMain::receiveCommandLine);
    window.show();
    return app.exec();
}
