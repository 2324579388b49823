// Prodex, the project editor: one running copy per user; a later start only
// brings the running window to the front.
#include "common/messagelog.h"
#include "common/programdata.h"
#include "common/singleinstance.h"
#include "common/ui/programicon.h"
#include "common/ui/qttranslations.h"
#include "common/ui/sound.h"
#include "common/ui/systemdesktop.h"
#include "common/ui/widgetdialog.h"
#include "common/workfolder.h"
#include "projects/projecteditor.h"
#include "projects/ui/devicedialog.h"
#include "projects/ui/projectwindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    loadQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Prodex"));
    QApplication::setWindowIcon(programIcon(QStringLiteral("prodex")));
    QApplication::setDesktopFileName(QStringLiteral("prodex"));

    SingleInstance instance(SingleInstance::nameFor(QStringLiteral("Prodex")));
    if (const std::optional<int> exit = instance.startOrExit(QApplication::arguments().mid(1), tellHandOverFailure))
        return *exit;

    BellSoundPlayer sound;
    WidgetDialogService dialogs(DialogVariant::Prodex, &sound);
    SystemDesktop desktop;
    WidgetDeviceChooser chooser;
    // Every message passes the log on its way to the screen.
    MessageLog messages(dialogs);
    ProjectEditor editor(resolveWorkFolder(), messages, desktop, chooser);
    editor.seedBaseConfigurations(baseConfigurationsFolder());
    editor.setConfigurator(QApplication::applicationDirPath() + QStringLiteral("/VLM"));
    editor.setUnsavedCheck([](const QString &file) -> std::optional<bool> {
        const QString vlm = SingleInstance::nameFor(QStringLiteral("VLM"));
        if (const std::optional<QString> answer = SingleInstance::ask(vlm, SingleInstance::unsavedQuestion(file)))
            return *answer == QLatin1String("1");
        // No answer: no VLM runs, or one runs that did not answer in time.
        if (SingleInstance::runs(vlm))
            return std::nullopt;
        return false;
    });
    editor.reload();

    ProjectWindow window(editor, messages, desktop);
    window.setMessageLog(messages);
    chooser.setOwner(&window);
    QObject::connect(&instance, &SingleInstance::received, &window, &ProjectWindow::bringToFront);
    window.show();
    return app.exec();
}
