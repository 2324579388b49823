// VLM, the configurator: one running copy per user; a later start hands its
// command line over and ends.
#include "common/messagelog.h"
#include "common/programdata.h"
#include "common/singleinstance.h"
#include "common/ui/qtfilechooser.h"
#include "common/ui/programicon.h"
#include "common/ui/qttranslations.h"
#include "common/ui/sound.h"
#include "common/ui/systemdesktop.h"
#include "common/ui/widgetdialog.h"
#include "common/workfolder.h"
#include "shell/commandline.h"
#include "shell/ui/devicewindows.h"
#include "shell/ui/tmain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <cstring>

// "VLM --guide-path" prints where this program finds its user guide and ends:
// for scripts and the install check, without a display or the running copy.
static int printGuidePath(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString guide = userGuidePath();
    if (!QFileInfo::exists(guide)) {
        std::fprintf(stderr, "VLM: no user guide at %s\n", qPrintable(QDir::toNativeSeparators(guide)));
        return 1;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(guide)));
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--guide-path") == 0)
        return printGuidePath(argc, argv);
    QApplication app(argc, argv);
    loadQtTranslations();
    QApplication::setApplicationName(QStringLiteral("VLM"));
    QApplication::setApplicationVersion(QStringLiteral(VLM_VERSION));
    QApplication::setWindowIcon(programIcon(QStringLiteral("vlm")));
    QApplication::setDesktopFileName(QStringLiteral("vlm"));
    // Numbers read and shown with "." whatever the user's locale.
    QLocale::setDefault(QLocale::c());

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance(SingleInstance::nameFor(QStringLiteral("VLM")));
    if (const std::optional<int> exit =
            instance.startOrExit(ForwardedArguments(arguments, QDir::currentPath()), tellHandOverFailure))
        return *exit;

    BellSoundPlayer sound;
    WidgetDialogService dialogs(DialogVariant::Vlm, &sound);
    QtFileChooser chooser;
    SystemDesktop desktop;
    TMainSetup setup;
    setup.WorkFolder = resolveWorkFolder();
    setup.programFolder = QApplication::applicationDirPath();
    setup.commandLine = ParseCommandLine(arguments);
    // Every message passes the log on its way to the screen.
    MessageLog messages(dialogs);
    setup.dialogs = &messages;
    setup.messages = &messages;
    setup.chooser = &chooser;
    setup.desktop = &desktop;

    TMain window(setup);
    chooser.setParent(&window);
    (new DeviceWindows(window, messages))->setSoundPlayer(&sound);
    QObject::connect(&instance, &SingleInstance::received, &window, &TMain::receiveCommandLine);
    instance.setAnswer([&window](const QStringList &question) {
        return question.size() == 2 && question == SingleInstance::unsavedQuestion(question.at(1)) &&
                       window.holdsUnsavedChanges(question.at(1))
                   ? QStringLiteral("1")
                   : QString();
    });
    window.show();
    return app.exec();
}
